/*
 * Collects what the platform asks the application to open: user links, tapped notifications and
 * shared files. start() installs the channel handlers and fetches what was waiting from before the
 * launch. Each request goes into a pending slot, and deliver() passes it on once a screen has
 * attached its handlers, so requests may come before or after attach(). Apart from that,
 * notifyNewMessage() decides whether a new message is announced.
 */
#include "app/platform/incoming_requests.h"

#include "app/core/guarded_task.h"
#include "app/core/tray_unread_marker.h"
#include "app/platform/toasts.h"
#include "app/platform/user_link.h"
#include "engine/method_channel.h"

namespace kiveta {

namespace {

// A missing host handler is swallowed here; other errors pass on to whoever runs the task.
QCoro::Task<void> bringWindowForward(engine::MethodChannels &channels)
{
    const QString channel = QString::fromLatin1("kiveta/window");
    const QString method = QString::fromLatin1("show");
    try {
        QCoro::Task<QVariant> call = channels.invokeMethod(channel, method, QVariant());
        co_await std::move(call);
    } catch (const engine::MissingPluginException &) {
        // A host without window control: the chat opens in the window as it is.
    }
}

} // namespace

IncomingRequests::IncomingRequests(engine::MethodChannels &channels, Toasts &toasts,
                                   WindowActive windowActive, QObject *parent)
    : QObject(parent)
    , m_channels(channels)
    , m_toasts(toasts)
    , m_windowActive(std::move(windowActive))
{}

// Each wait may outlast this object, so `self` is checked after it and before members are used
// again. The link handler is installed before the waiting links are asked for, so one that arrives
// during that call is taken too.
QCoro::Task<void> IncomingRequests::start()
{
    QPointer<IncomingRequests> self(this);
    const QString linkChannel = QString::fromLatin1(kDeepLinkChannel);
    const QString linkSide = engine::applicationChannel(linkChannel);
    m_channels.setHandler(
        linkSide, [self, linkSide](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (method != QStringLiteral("link") || !self)
                throw engine::MissingPluginException(linkSide, method);
            self->takeUserLink(arguments.toString());
            co_return QVariant();
        });
    QVariant waiting;
    try {
        const QString take = QString::fromLatin1("take");
        QCoro::Task<QVariant> call = m_channels.invokeMethod(linkChannel, take, QVariant());
        waiting = co_await std::move(call);
    } catch (const engine::MissingPluginException &) {
        // A host that hands over no links.
    }
    if (!self)
        co_return;
    // Without an answer from the host `waiting` is a null variant, which gives an empty list.
    for (const QString &link : waiting.toStringList())
        takeUserLink(link);

    Toasts::TapHandler tap = [self](const QString &chatId) {
        if (self)
            self->openChatFromToast(chatId);
    };
    // The tap handler serves later taps; the value returned here is the chat whose notification
    // launched the application, if there was one.
    QCoro::Task<std::optional<QString>> launch = m_toasts.launchChat(std::move(tap));
    const std::optional<QString> launchedBy = co_await std::move(launch);
    if (!self)
        co_return;
    if (launchedBy)
        openChatFromToast(*launchedBy);

    const QString shareSide = engine::applicationChannel(QString::fromLatin1(kShareChannel));
    m_channels.setHandler(
        shareSide, [self, shareSide](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            if (method != QStringLiteral("shared") || !self)
                throw engine::MissingPluginException(shareSide, method);
            self->takeSharedFiles(readSharedFiles(arguments));
            co_return QVariant();
        });
    QCoro::Task<SharedFiles> shared = kiveta::takeSharedFiles(m_channels);
    const SharedFiles files = co_await std::move(shared);
    if (self)
        takeSharedFiles(files);
}

// Replaces the earlier handlers and hands over at once what came in before.
void IncomingRequests::attach(QObject *context, OpenHandlers handlers)
{
    m_context = context;
    m_handlers = std::move(handlers);
    deliver();
}

void IncomingRequests::deliver()
{
    if (!attached())
        return;
    // A handler may open a screen that attaches anew while it runs: call copies, and take each
    // value before handing it on.
    const OpenHandlers handlers = m_handlers;
    // A request whose handler is unset stays pending. If openPerson attaches a new screen, the
    // nested deliver() gives the pending chat to that screen and empties the slot, so the checks
    // below find nothing left to open twice.
    if (m_pendingUserLink && handlers.openPerson)
        handlers.openPerson(*std::exchange(m_pendingUserLink, std::nullopt));
    if (attached() && m_pendingChat && handlers.openChat)
        handlers.openChat(*std::exchange(m_pendingChat, std::nullopt));
    if (attached() && m_pendingSharedFiles && handlers.sendSharedFiles)
        handlers.sendSharedFiles(*std::exchange(m_pendingSharedFiles, std::nullopt));
}

void IncomingRequests::takeUserLink(const QString &link)
{
    const std::optional<QString> userId = parseUserLink(link);
    if (!userId)
        return;
    // There is one slot: of two links that arrive before a screen attaches, the later one opens.
    m_pendingUserLink = userId;
    deliver();
}

void IncomingRequests::openChatFromToast(const QString &chatId)
{
    // Not awaited, so the chat opens without waiting for the host to raise the window.
    spawnGuarded(bringWindowForward(m_channels));
    m_pendingChat = chatId;
    deliver();
}

void IncomingRequests::takeSharedFiles(const SharedFiles &files)
{
    // An empty set is dropped here so it cannot replace files still waiting for a screen.
    if (files.isEmpty())
        return;
    m_pendingSharedFiles = files;
    deliver();
}

QCoro::Task<void> IncomingRequests::notifyNewMessage(QString chatId, bool muted, bool open)
{
    // With no windowActive callback the window counts as inactive, so a message for a chat that is
    // neither muted nor open is announced.
    if (muted || open || (m_windowActive && m_windowActive()))
        co_return;
    // Up before the notification; a tray that was never set up does not follow it.
    trayUnreadMarker().set(true);
    co_await m_toasts.showNewMessage(std::move(chatId));
}

} // namespace kiveta
