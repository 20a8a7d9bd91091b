#pragma once
// The signed-in home screen's notifications of new messages: every message the realtime
// connection announces, unless it was sent silently, goes to the notification source with
// whether its chat is muted on this computer (the muted list every account here shares) and
// whether it is the chat open on screen; that source decides
// whether the user is told. The backend announces no message to the device that sent it, so
// this device's own messages never arrive here. Listening ends with the object.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

class IncomingRequests;
class Preferences;
class RealtimeClient;
struct MessageArrived;

class NewMessageAlerts : public QObject
{
    Q_OBJECT
public:
    // The chat shown on screen; none while no chat is open.
    using OpenChat = std::function<std::optional<QString>()>;

    // The client, the requests and the preferences must outlive the object; an empty
    // `openChat` means no chat screen is shown.
    NewMessageAlerts(RealtimeClient &realtime, IncomingRequests &requests, Preferences &preferences,
                     OpenChat openChat = {}, QObject *parent = nullptr);

private:
    void onMessageArrived(const MessageArrived &event);

    IncomingRequests &m_requests;
    Preferences &m_preferences;
    OpenChat m_openChat;
};

} // namespace kiveta
