#pragma once
// The application's notifications through the host's notification channel. The service is set
// up once per process (a failed set-up is tried again at the next use); a click on a
// notification hands its chat id to the tap handler. Nothing here ever reaches the user as an
// error: a notification that cannot be shown is dropped.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

namespace engine {
class MethodChannels;
}

inline constexpr char kNotificationChannel[] = "kiveta/notifications";

class Toasts : public QObject
{
    Q_OBJECT
public:
    using TapHandler = std::function<void(const QString &chatId)>;

    // The new-message notification: one layout for every chat, so it never shows who wrote or
    // what; the action's label is what a screen reader reads for the click.
    static QString newMessageTitle();
    static QString openChatLabel();

    explicit Toasts(engine::MethodChannels &channels, QObject *parent = nullptr);

    // Replaces the handler a click goes to; with none, a click does nothing.
    void setTapHandler(TapHandler handler) { m_tapHandler = std::move(handler); }

    // Sets the service up unless that already succeeded; throws what the host reports.
    QCoro::Task<void> ensureInitialised();
    // The same with every failure dropped, for a screen that only wants it ready.
    QCoro::Task<void> initialiseQuietly();
    // Registers the tap handler and answers the chat id of the notification whose click started
    // the program, if one did; any failure answers none.
    QCoro::Task<std::optional<QString>> launchChat(TapHandler handler);
    // Shows the new-message notification for the chat; failures are dropped.
    QCoro::Task<void> showNewMessage(QString chatId);

private:
    engine::MethodChannels &m_channels;
    bool m_initialised = false;
    TapHandler m_tapHandler;
};

} // namespace kiveta
