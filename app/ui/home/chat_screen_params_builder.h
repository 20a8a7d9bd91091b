#pragma once
// The home's side of opening a chat screen: what the screen is given, worked out from the chat,
// the chat list and the session. A chat opens writable when it is not closed, its peer is not
// gone and it has an MLS group; otherwise it opens read-only with the banner that says why.

#include "app/chats/group_queries.h"
#include "app/session/session_bundle.h"
#include "app/ui/chat/state/chat_screen_params.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kiveta {

class AvatarCache;
class ContactNamesController;
class HomeChats;
class RealtimeClient;

// What the home lends every chat screen it opens; the objects outlive the screens.
struct ChatScreenServices
{
    SessionBundlePtr bundle{};
    RealtimeClient *realtime = nullptr;
    ContactNamesController *contactNames = nullptr;
    AvatarCache *avatarCache = nullptr;
    std::function<void(QString chatId)> onUnreadChanged{};
};

inline const QString kPeerGoneBanner =
    QStringLiteral("Похоже, собеседник сменил устройство — новые сообщения до него не дойдут. "
                   "Чтобы написать, найдите его через поиск.");
inline const QString kNoGroupBanner =
    QStringLiteral("Без связи отправлять сообщения сюда пока нельзя. Сообщения на месте — "
                   "отправка заработает, когда связь вернётся.");

// This device was removed from the chat and waits for a member to add it back.
bool ownDeviceAwaitsReadd(const GroupRecord &group, const QString &ownDeviceId);
// Who has to open the application to add this device back.
QString waitingPartyName(const GroupRecord &group, const AliasOf &aliasOf);
QString awaitsReaddBanner(const GroupRecord &group, const AliasOf &aliasOf);

// The chat's group fetched again for its open screen; a notes chat takes its local title. None
// when the server refused.
std::function<QCoro::Task<std::optional<GroupRecord>>(QString chatId)>
openChatGroupFetcher(SessionBundlePtr bundle, const HomeChats &chats);

ChatScreenParams chatScreenParams(const ChatScreenServices &services, const HomeChats &chats,
                                  const GroupRecord &group, SharedPhotos sharedPhotos = {});

} // namespace kiveta
