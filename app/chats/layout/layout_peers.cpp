/*
 * Wraps each store in a pair of callbacks for the sync engine: one loads the store's part as JSON,
 * or nothing when it cannot be read, and the other takes in the remote part. For the hidden,
 * trusted and names parts the second also tells whether to report a change; the drafts part
 * replaces the whole store and reports nothing. The callbacks hold their own copies of the stores
 * or shared pointers, so they do not depend on the `LayoutPeerStores` they were made from. These
 * captures live in the callback object, which must therefore outlive the task it returned.
 */
#include "app/chats/layout/layout_peers.h"

namespace kiveta {

namespace {

using Json = nlohmann::ordered_json;

// Input from another device is not trusted to have the right types: a value that is not a number
// is skipped, one written as 1.5e3 becomes 1500, and a fraction is cut off. Anything but an object
// gives no points.
HiddenPoints hiddenPointsOf(const Json &json)
{
    HiddenPoints points;
    if (json.is_object())
        for (const auto &[chatId, value] : json.items())
            if (value.is_number())
                points.insert(QString::fromStdString(chatId), value.is_number_integer()
                                                                  ? value.get<qint64>()
                                                                  : qint64(value.get<double>()));
    return points;
}

// Starting from an explicit object makes an empty map come out as {} and not as null.
Json jsonOf(const HiddenPoints &points)
{
    Json json = Json::object();
    for (const auto &[chatId, point] : points)
        json[chatId.toStdString()] = point;
    return json;
}

// Once bound, this part always loads a value, so the engine counts it as read. Read cursors are
// raised for the chats hidden by this very call, after the hidden points have gone through the
// store.
LayoutPart hiddenPart(KnownChatsStore store,
                      std::function<QCoro::Task<void>(HiddenPoints)> raiseReadCursors)
{
    return {[store]() -> QCoro::Task<std::optional<Json>> {
                co_return std::optional<Json>(jsonOf(hiddenMapOf(store.load())));
            },
            [store, raiseReadCursors](Json remote) -> QCoro::Task<bool> {
                const HiddenPoints hidden = co_await applyHidden(store, hiddenPointsOf(remote));
                if (hidden.isEmpty())
                    co_return false;
                // The callback is optional, and calling an empty `std::function` would throw.
                if (raiseReadCursors)
                    co_await raiseReadCursors(hidden);
                co_return true;
            }};
}

// The layout's decoding has left out the malformed identities already.
LayoutPart trustedPart(std::shared_ptr<TrustedIdentityStore> store)
{
    return {[store]() -> QCoro::Task<std::optional<Json>> {
                co_return store->layoutJson();
            },
            [store](Json remote) -> QCoro::Task<bool> {
                co_await store->mergeRemote(std::move(remote));
                // Always false, so newly merged identities do not show in the engine's `changed`
                // result.
                co_return false;
            }};
}

LayoutPart namesPart(ContactNamesStore store)
{
    return {[store]() -> QCoro::Task<std::optional<Json>> {
                const std::optional<ContactNames> names = co_await store.read();
                if (!names)
                    co_return std::nullopt;
                co_return std::optional<Json>(names->toJson());
            },
            [store](Json remote) -> QCoro::Task<bool> {
                // One step of the names' chain, so no other write lands between the read
                // and the merge.
                auto before = std::make_shared<ContactNames>();
                // The copy of the old names is taken inside the change itself. Comparing with an
                // earlier read would count another writer's change as one from the remote.
                ContactNamesStore::Change merge = [before, incoming = ContactNames::fromJson(remote)](
                                                      const ContactNames &stored) {
                    *before = stored;
                    return stored.mergeNewest(incoming);
                };
                const ContactNames after = co_await store.change(std::move(merge));
                co_return after != *before;
            }};
}

LayoutDraftsPart draftsPart(DraftStore store)
{
    return {[store]() -> QCoro::Task<std::optional<JsonMap>> {
                // A captured store is const inside this lambda; the local copy is not.
                DraftStore drafts = store;
                const std::optional<ChatDrafts> stored = co_await drafts.read();
                if (!stored)
                    co_return std::nullopt;
                JsonMap json;
                for (const auto &[chatId, draft] : *stored)
                    json.insert(chatId, draftToJson(draft));
                co_return std::optional<JsonMap>(std::move(json));
            },
            [store](JsonMap remote) -> QCoro::Task<void> {
                DraftStore drafts = store;
                ChatDrafts taken;
                for (const auto &[chatId, json] : remote) {
                    std::optional<ChatDraft> draft;
                    // The catch sits inside the loop, so one draft that does not decode costs only
                    // itself and the others are still taken.
                    try {
                        draft = draftFromJson(json);
                    } catch (const FormatException &) {
                        // Left out on its own, like a blank one.
                    }
                    if (draft && !draft->isBlank())
                        taken.insert(chatId, *draft);
                }
                // Drafts the remote lacks are dropped from the store, so this suits only a device
                // with no drafts of its own; the engine checks that before calling.
                co_await drafts.replaceAll(std::move(taken));
            }};
}

} // namespace

HiddenPoints hiddenMapOf(const QList<ChatRecord> &chats)
{
    HiddenPoints points;
    for (const ChatRecord &chat : chats)
        if (chat.hiddenUpTo)
            points.insert(chat.id, *chat.hiddenUpTo);
    return points;
}

// The edit works on the list the store passes it, not on an earlier load, and hands its finding
// back through the shared map. Ids the remote names but this device does not know are ignored.
QCoro::Task<HiddenPoints> applyHidden(KnownChatsStore store, HiddenPoints remote)
{
    auto hidden = std::make_shared<HiddenPoints>();
    if (remote.isEmpty())
        co_return HiddenPoints();
    KnownChatsStore::Edit hide = [remote, hidden](QList<ChatRecord> &chats) {
        *hidden = {};
        for (ChatRecord &chat : chats) {
            const qint64 *point = remote.find(chat.id);
            // A point set here wins even over a later remote one: with 5 here and 9 there, the
            // chat stays at 5.
            if (!point || chat.hiddenUpTo)
                continue;
            chat.hiddenUpTo = *point;
            hidden->insert(chat.id, *point);
        }
        return !hidden->isEmpty();
    };
    co_await store.change(std::move(hide));
    co_return HiddenPoints(*hidden);
}

// A store that is not given leaves its part unset, and the engine then neither reads nor writes
// it.
LayoutPeers layoutPeersOf(LayoutPeerStores stores)
{
    LayoutPeers peers;
    if (stores.knownChats)
        peers.hidden = hiddenPart(*stores.knownChats, std::move(stores.raiseReadCursors));
    if (stores.trusted)
        peers.trusted = trustedPart(std::move(stores.trusted));
    if (stores.names)
        peers.names = namesPart(*stores.names);
    if (stores.drafts)
        peers.drafts = draftsPart(*stores.drafts);
    return peers;
}

} // namespace kiveta
