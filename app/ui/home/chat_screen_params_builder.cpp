/*
 * Turns a chat and the session into the parameters a chat screen opens with. chatScreenParams
 * fills what a screen needs in either mode, then returns early for a chat that cannot be written
 * to, or goes on to receipts, counts, photos and the reload callback. That callback runs
 * fetchOpenChatGroup later, when the chat list may be gone, so the list is held weakly while the
 * session bundle is held by value. The banner helpers are pure functions of the group and an alias
 * lookup.
 */
#include "app/ui/home/chat_screen_params_builder.h"

#include "app/chats/contacts/contact_names_controller.h"
#include "app/crypto/groups_api.h"
#include "app/server/api_failure.h"
#include "app/ui/home/home_chats.h"

#include <QPointer>

#include <algorithm>

namespace kiveta {

namespace {

// The coroutine frame owns the GroupsApi, so it stays alive until the awaited call ends; returning
// the call's task directly would destroy it at the first suspension.
QCoro::Task<GroupRecord> getGroup(ApiClient &client, QString chatId)
{
    GroupsApi groups(client);
    GroupRecord group = co_await groups.getGroup(std::move(chatId));
    co_return group;
}

QCoro::Task<std::optional<GroupRecord>> fetchOpenChatGroup(SessionBundlePtr bundle,
                                                           QPointer<const HomeChats> chats,
                                                           QString chatId)
{
    ApiClient &client = bundle->stores->apiClient;
    // Named so that the function and its captured chatId outlast the co_await below.
    const std::function<QCoro::Task<GroupRecord>()> fetch = [&client, chatId] {
        return getGroup(client, chatId);
    };
    std::optional<GroupRecord> group =
        co_await runOptionalCall<GroupRecord>(QStringLiteral("группа открытого чата"), fetch);
    // chats is tested only after the await, since the list can be destroyed meanwhile; the title
    // is then looked up in an empty layout.
    if (group && group->isSolo)
        group = withName(*group, soloTitleOf(chats ? chats->state().islands : IslandLayout(),
                                             group->id));
    co_return group;
}

} // namespace

// Both halves matter: a device listed in pendingRemovals but also back in members no longer waits.
bool ownDeviceAwaitsReadd(const GroupRecord &group, const QString &ownDeviceId)
{
    const auto isOwn = [&ownDeviceId](const MemberRecord &member) {
        return member.deviceId == ownDeviceId;
    };
    return std::any_of(group.pendingRemovals.begin(), group.pendingRemovals.end(), isOwn)
           && std::none_of(group.members.begin(), group.members.end(), isOwn);
}

QString waitingPartyName(const GroupRecord &group, const AliasOf &aliasOf)
{
    if (!group.isDirect)
        return QStringLiteral("кто-нибудь из участников");
    if (group.members.isEmpty())
        return QStringLiteral("собеседник");
    // The empty check above guards first(), which needs a non-empty list.
    return shownNameOf(aliasOf, group.members.first());
}

QString awaitsReaddBanner(const GroupRecord &group, const AliasOf &aliasOf)
{
    return QStringLiteral("Сообщения на месте. Отправить сообщение можно будет, когда ")
           + waitingPartyName(group, aliasOf)
           + QStringLiteral(" откроет приложение и вернёт вас в чат.");
}

std::function<QCoro::Task<std::optional<GroupRecord>>(QString chatId)>
openChatGroupFetcher(SessionBundlePtr bundle, const HomeChats &chats)
{
    const QPointer<const HomeChats> held(&chats);
    return [bundle, held](QString chatId) {
        return fetchOpenChatGroup(bundle, held, std::move(chatId));
    };
}

ChatScreenParams chatScreenParams(const ChatScreenServices &services, const HomeChats &chats,
                                  const GroupRecord &group, SharedPhotos sharedPhotos)
{
    const SessionBundle &bundle = *services.bundle;
    const AccountStores &stores = *bundle.stores;
    const QString &ownDeviceId = bundle.device.id;
    ChatScreenParams params;
    params.group = group;
    params.syncEngine = bundle.syncEngine;
    params.messageStore = stores.messages;
    params.ownDeviceId = ownDeviceId;
    params.realtime = services.realtime;
    params.attachments = bundle.attachments;
    params.avatarCache = services.avatarCache;
    params.contactNames = services.contactNames;
    params.draftStore.emplace(stores.preferences, stores.accountId, stores.storage);
    params.topicCursors = stores.topicCursors;
    params.preferences = &stores.preferences;

    const bool closed = chats.closedChatIds().contains(group.id);
    const bool peerGone = isPeerGone(group, ownDeviceId);
    // Any one of the three is enough. A closed chat gets no closedText here, and peerGone wins
    // over a missing MLS group when both hold.
    if (closed || peerGone || group.mlsGroupId.isEmpty()) {
        params.sendingClosed = true;
        params.topicsEnabled = true;
        if (!closed)
            params.closedText = peerGone ? kPeerGoneBanner : kNoGroupBanner;
        params.closedWarning = !closed && peerGone;
        // Receipts, counts, sharedPhotos, onUnreadChanged and reloadGroup keep their defaults on
        // this path.
        return params;
    }

    const QPointer<ContactNamesController> names = services.contactNames;
    const AliasOf aliasOf = [names](const QString &userId) -> std::optional<QString> {
        return names ? names->aliasOf(userId) : std::nullopt;
    };
    // No return here, unlike above: the screen is read-only but still gets reloadGroup, through
    // which it can fetch the group again.
    if (ownDeviceAwaitsReadd(group, ownDeviceId)) {
        params.sendingClosed = true;
        params.closedText = awaitsReaddBanner(group, aliasOf);
    }
    if (!group.isSolo)
        params.receipts = bundle.receipts;
    params.topicsEnabled = !group.isSolo;
    const HomeChatsState &state = chats.state();
    // The chat list's counts are known only once a network session has read the cursors.
    if (!bundle.fromCache && state.readCursors.contains(group.id)) {
        params.readCount = state.readCursors.value(group.id);
        params.unreadCount = chats.unreadCount(group);
    }
    params.sharedPhotos = std::move(sharedPhotos);
    params.onUnreadChanged = services.onUnreadChanged;
    params.reloadGroup = openChatGroupFetcher(services.bundle, chats);
    return params;
}

} // namespace kiveta
