#pragma once
// What the outside world asks the running application to open: a person named by a deep link,
// a chat whose notification was clicked, files shared by another program. Each waits as a
// pending value until a screen that can open it attaches (the home screen once someone is signed
// in), which then receives it at once and every later one as it comes. Also the source of
// new-message notifications.

#include "app/platform/shared_files.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace kiveta {

namespace engine {
class MethodChannels;
}

class Toasts;

inline constexpr char kDeepLinkChannel[] = "kiveta/deep_links";

struct OpenHandlers
{
    std::function<void(const QString &chatId)> openChat;
    std::function<void(const QString &userId)> openPerson;
    std::function<void(const SharedFiles &files)> sendSharedFiles;
};

class IncomingRequests : public QObject
{
    Q_OBJECT
public:
    // Whether the window is in the foreground, where the user sees new messages without a
    // notification.
    using WindowActive = std::function<bool()>;

    IncomingRequests(engine::MethodChannels &channels, Toasts &toasts, WindowActive windowActive,
                     QObject *parent = nullptr);

    // Starts listening: links that arrive from now on, then the link the program was started
    // with, the notification that started it, and the files shared before it listened.
    QCoro::Task<void> start();

    // Hands every pending and later request to the handlers while `context` lives; a later
    // attach replaces them.
    void attach(QObject *context, OpenHandlers handlers);

    // A new message: unless the chat is muted, open, or the window is in the foreground, the
    // tray's unread marker goes up and a notification (without sender or text) is shown. Its
    // click opens the chat.
    QCoro::Task<void> notifyNewMessage(QString chatId, bool muted, bool open);

    std::optional<QString> pendingChat() const { return m_pendingChat; }
    std::optional<QString> pendingUserLink() const { return m_pendingUserLink; }
    std::optional<SharedFiles> pendingSharedFiles() const { return m_pendingSharedFiles; }

    // A link handed over by the host; a link of any other form than a person's is dropped.
    void takeUserLink(const QString &link);
    // A clicked notification: brings the window forward and opens the chat.
    void openChatFromToast(const QString &chatId);
    void takeSharedFiles(const SharedFiles &files);

private:
    bool attached() const { return !m_context.isNull(); }
    void deliver();

    engine::MethodChannels &m_channels;
    Toasts &m_toasts;
    WindowActive m_windowActive;
    QPointer<QObject> m_context;
    OpenHandlers m_handlers;
    std::optional<QString> m_pendingChat;
    std::optional<QString> m_pendingUserLink;
    std::optional<SharedFiles> m_pendingSharedFiles;
};

} // namespace kiveta
