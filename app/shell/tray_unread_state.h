#pragma once
// The tray's unread marker: the unread picture goes up at once, and the normal picture comes back
// only after a quiet second, so a chat read and a new message arriving just after do not make the
// icon flicker. Failures of the tray are dropped: the marker is decoration.

#include "app/core/observable.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace kiveta {

namespace engine {
class MethodChannels;
}

class TrayUnreadState : public QObject
{
    Q_OBJECT
public:
    TrayUnreadState(engine::MethodChannels &channels, std::chrono::milliseconds resetDelay,
                    QObject *parent = nullptr);

    // On: the unread picture now, and a pending reset is cancelled. Off: the normal picture after
    // the reset delay, unless a reset is pending already or the picture is normal.
    void set(bool on);
    // Follows the wanted state from now on, starting with its current value.
    void follow(Observable<bool> &wanted);

    bool unread() const { return m_unread; }
    bool resetPending() const { return m_pendingReset.isActive(); }

private:
    void switchPicture(bool unread);

    engine::MethodChannels &m_channels;
    bool m_unread = false;
    QTimer m_pendingReset;
};

} // namespace kiveta
