/*
 * Passes each message the realtime client announces to notifyNewMessage, together with its chat's
 * state; only silent messages stop here.
 */
#include "app/platform/new_message_alerts.h"

#include "app/chats/islands/pinned_muted_store.h"
#include "app/core/guarded_task.h"
#include "app/platform/incoming_requests.h"
#include "app/server/realtime_client.h"

namespace kiveta {

NewMessageAlerts::NewMessageAlerts(RealtimeClient &realtime, IncomingRequests &requests,
                                   Preferences &preferences, OpenChat openChat, QObject *parent)
    : QObject(parent)
    , m_requests(requests)
    , m_preferences(preferences)
    , m_openChat(std::move(openChat))
{
    connect(&realtime, &RealtimeClient::messageArrived, this, &NewMessageAlerts::onMessageArrived);
}

void NewMessageAlerts::onMessageArrived(const MessageArrived &event)
{
    if (event.silent)
        return;
    // Loaded anew for every message, so a changed mute setting counts from the next one.
    const bool muted = PinnedMutedStore(m_preferences).load().isMuted(event.groupId);
    // No callback and no open chat both give false.
    const bool open = m_openChat && m_openChat() == event.groupId;
    spawnGuarded(m_requests.notifyNewMessage(event.groupId, muted, open));
}

} // namespace kiveta
