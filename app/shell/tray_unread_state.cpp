/*
 * Shows an on/off unread state as one of two tray pictures, with m_unread holding the last one
 * asked for. Turning on stops the reset timer and switches at once; turning off only arms the
 * timer, and its timeout switches back. Both ways end in switchPicture, which drops repeats and
 * spawns the channel call.
 */
#include "app/shell/tray_unread_state.h"

#include "app/core/guarded_task.h"
#include "app/shell/tray_and_window.h"
#include "engine/method_channel.h"

namespace kiveta {

namespace {
// The coroutine keeps channels by reference while suspended, so the channels must outlive the
// call.
QCoro::Task<void> setTrayPicture(engine::MethodChannels &channels, bool unread)
{
    const QString tray = QString::fromLatin1(kTrayChannel);
    const QString method = QString::fromLatin1("setIcon");
    const QString picture = QString::fromLatin1(unread ? kTrayUnreadPicture : kTrayPicture);
    try {
        QCoro::Task<QVariant> set = channels.invokeMethod(tray, method, picture);
        co_await std::move(set);
    } catch (...) {
        // The tray service refused the picture; the marker stays as it was on screen.
    }
}
} // namespace

TrayUnreadState::TrayUnreadState(engine::MethodChannels &channels,
                                 std::chrono::milliseconds resetDelay, QObject *parent)
    : QObject(parent)
    , m_channels(channels)
{
    m_pendingReset.setSingleShot(true);
    // A coarse timer may fire up to a twentieth early.
    m_pendingReset.setTimerType(Qt::PreciseTimer);
    m_pendingReset.setInterval(resetDelay);
    connect(&m_pendingReset, &QTimer::timeout, this, [this] { switchPicture(false); });
}

void TrayUnreadState::set(bool on)
{
    if (on) {
        m_pendingReset.stop();
        switchPicture(true);
        return;
    }
    // A repeated off does not restart the timer: with a 1000 ms delay, offs at 0 and 600 ms still
    // reset at 1000 ms.
    if (m_unread && !m_pendingReset.isActive())
        m_pendingReset.start();
}

void TrayUnreadState::follow(Observable<bool> &wanted)
{
    connect(&wanted, &ObservableSignals::changed, this, [this, &wanted] { set(wanted.value()); });
    set(wanted.value());
}

void TrayUnreadState::switchPicture(bool unread)
{
    if (unread == m_unread)
        return;
    m_unread = unread;
    spawnGuarded(setTrayPicture(m_channels, unread));
}

} // namespace kiveta
