/*
 * Ends an account's session on this computer, keeping or wiping its data. The caller collects the
 * chat ids, stops the session and then passes both choice and ids to signOutStopped. Both choices
 * end in logoutOnServer, which reads the refresh token and clears the session store last. Steps
 * wrapped in bestEffort record a failure and go on, while a failure of a bare co_await ends the
 * wipe before the session is cleared. The order of the wipe therefore decides what a failed
 * attempt leaves behind.
 */
#include "app/session/sign_out.h"

#include "app/chats/contacts/contact_names_store.h"
#include "app/chats/drafts/draft_store.h"
#include "app/chats/layout/layout_base_store.h"
#include "app/core/app_folders.h"
#include "app/core/crash_log.h"
#include "app/core/file_lock_map.h"
#include "app/core/preference_chain.h"
#include "app/crypto/groups_api.h"
#include "app/server/api_client.h"
#include "app/server/api_failure.h"
#include "app/server/session_store.h"
#include "app/session/session_starter.h"

#include <QDir>
#include <nlohmann/json.hpp>

namespace kiveta {

namespace {

// Local-record key slots of the chat list's per-account stores.
const QString kKnownChatsSlot = QStringLiteral("known_chats");

void note(const QString &what, std::exception_ptr failure)
{
    CrashLog().reportError(QStringLiteral("выход: ") + what + QStringLiteral(": ") +
                               clipErrorText(describeError(failure)),
                           CrashSource::session);
}

using Step = std::function<QCoro::Task<void>()>;

// A step whose failure the sign-out goes on without; the failure is on record.
QCoro::Task<void> bestEffort(QString what, Step step)
{
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        note(what, failure);
}

// After the writes already in the key's chain; the failure passes on.
QCoro::Task<void> removeSlot(const AccountStores &stores, QString slot)
{
    co_await SecureKeySlot(stores.accountId, slot, stores.storage).remove();
}

QCoro::Task<void> bestEffortSlot(const AccountStores &stores, QString slot)
{
    // The step holds a plain pointer to the stores, so the caller must keep them alive until this
    // completes; signOutStopped does so with its shared_ptr parameter.
    const AccountStores *owner = &stores;
    Step remove = [owner, slot] { return removeSlot(*owner, slot); };
    co_await bestEffort(slot, std::move(remove));
}

void removeCacheFolder(const QString &name)
{
    QDir folder(QDir(cacheFolder()).filePath(name));
    // A folder that does not exist counts as removed. One that is only partly removed throws,
    // which the caller's bestEffort turns into a record.
    if (folder.exists() && !folder.removeRecursively())
        throw FileSystemError(folder.path(), QStringLiteral("the folder could not be removed"));
}

QCoro::Task<void> postLogout(ApiClient &plainClient, QString refreshToken)
{
    // The token is a by-value parameter, so it stays valid across the awaits; the client is a
    // reference and must outlive the request.
    nlohmann::ordered_json body = {{"refreshToken", refreshToken.toStdString()}};
    HttpRequest request = jsonRequest("POST", QStringLiteral("/auth/logout"), std::move(body));
    co_await requestIgnoringBody(plainClient.sendPlain(std::move(request)));
}

template<typename Map>
void addKeys(QSet<QString> &chats, const Map &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        chats.insert(it.key());
}

} // namespace

QSet<QString> knownAccountChats(const AccountStores &stores, const SessionBundlePtr &bundle)
{
    QSet<QString> chats;
    // Without a bundle the answer rests on the local records alone. A chat named by several
    // sources appears once, as the ids go into a set.
    if (bundle)
        for (const GroupRecord &group : bundle->groups)
            chats.insert(group.id);
    addKeys(chats, stores.readCursors.load());
    addKeys(chats, stores.topicCursors.loadAll());
    addKeys(chats, stores.topicCursors.loadStarts());
    addKeys(chats, stores.receipts.load());
    addKeys(chats, stores.archive.flags().cursors());
    for (const ChatRecord &known : stores.knownChats.load())
        chats.insert(known.id);
    return chats;
}

QCoro::Task<void> stopSession(std::shared_ptr<SessionContext> context, SessionBundlePtr bundle)
{
    // Receipts are disposed of before the wait, so they are already shut down while the remaining
    // jobs finish.
    if (bundle && bundle->receipts)
        bundle->receipts->dispose();
    // The context is held by value, which keeps its work object alive until the last job has
    // ended.
    co_await context->work.stop();
}

QCoro::Task<void> logoutOnServer(ApiClient &plainClient, SessionStore &sessionStore,
                                 AccountStores &stores)
{
    const std::optional<Session> session = sessionStore.current();
    if (!session)
        co_return;
    ApiClient *client = &plainClient;
    // Copied out so that the request does not depend on the session store, which is emptied at the
    // end.
    const QString refreshToken = session->refreshToken;
    Step logout = [client, refreshToken] { return postLogout(*client, refreshToken); };
    co_await bestEffort(QStringLiteral("logout"), std::move(logout));
    const AccountKeys keys = stores.accountKeys;
    Step forgetKeys = [keys] { return keys.forget(); };
    co_await bestEffort(QStringLiteral("ключи аккаунта"), std::move(forgetKeys));
    // Not best effort: if clearing fails, the caller hears of it, although the logout request and
    // the forgetting of the keys have been tried by then.
    co_await sessionStore.clear();
}

QCoro::Task<void> signOutStopped(LogoutChoice choice, ApiClient &apiClient,
                                 SessionStore &sessionStore, std::shared_ptr<AccountStores> stores,
                                 QSet<QString> accountChats)
{
    GroupsApi::clearListCache(apiClient);
    co_await stores->push.unregisterPush();
    // Keeping the data needs nothing beyond the logout; everything below belongs to the wipe.
    if (choice == LogoutChoice::keepData) {
        co_await logoutOnServer(apiClient, sessionStore, *stores);
        co_return;
    }

    Preferences &preferences = stores->preferences;
    const QString account = stores->accountId;
    // Read now because the device_id_ preference is removed further down, and the name of the
    // last_resort_published_ key is built from this id.
    const std::optional<QString> deviceId = stores->deviceIds.load();
    // Closed before the wipe so that the files are not in use or written again while they are
    // deleted. A failure in either wipe below passes on with the session still stored.
    stores->messages.close();
    co_await stores->messages.wipe();
    co_await stores->mlsState.wipe();

    // The closure shares ownership of the stores, so the task it returns can use them until it
    // completes.
    Step readCursors = [stores] { return stores->readCursors.clearAll(); };
    co_await bestEffort(QStringLiteral("курсоры"), std::move(readCursors));
    Step topicCursors = [stores] { return stores->topicCursors.clearAll(); };
    co_await bestEffort(QStringLiteral("курсоры тем"), std::move(topicCursors));
    Step receipts = [stores] { return stores->receipts.clearAll(); };
    co_await bestEffort(QStringLiteral("отметки"), std::move(receipts));
    // The lists are shared with the other accounts on this computer: only this account's chats
    // leave them.
    const QStringList chats(accountChats.cbegin(), accountChats.cend());
    const QStringList stillThere;
    co_await stores->pinnedMuted.prune(chats, stillThere);
    // Per-account preferences are named by a prefix and the account id: for account "a1" this is
    // "chat_islands_a1". A prefix changed where the value is written must be changed here too.
    co_await removePreferenceChained(preferences, QStringLiteral("chat_islands_") + account);
    co_await removePreferenceChained(preferences, QStringLiteral("layout_base_v2_") + account);
    co_await removePreferenceChained(preferences, QStringLiteral("layout_base_") + account);
    co_await bestEffortSlot(*stores, QString(LayoutBaseStore::kSlotName));
    co_await removePreferenceChained(preferences, QStringLiteral("chat_drafts_v2_") + account);
    co_await removePreferenceChained(preferences, QStringLiteral("chat_drafts_") + account);
    co_await bestEffortSlot(*stores, QString(DraftStore::kSlotName));
    // This key has no account suffix, so the same entry is removed whichever account signs out.
    co_await removePreferenceChained(preferences, QStringLiteral("recent_emojis"));

    // The records go first and their key slot after them. Neither step is best effort, so a
    // failure here stops the wipe.
    co_await stores->knownChats.clearAll();
    co_await removeSlot(*stores, kKnownChatsSlot);

    co_await removePreferenceChained(preferences, QStringLiteral("contact_names_") + account);
    co_await bestEffortSlot(*stores, QString(ContactNamesStore::kSlotName));
    // If this throws, logoutOnServer below is not reached and the session stays in its store, so
    // the sign-out can be tried again.
    co_await removePreferenceChainedOrFail(preferences, QStringLiteral("device_id_") + account);

    // What else this computer keeps of the account: pinned identities, the reset banner, the
    // archive's flags and the key-package stamp of this device.
    QStringList rest = {QStringLiteral("identity_seen_"),    QStringLiteral("registration_reset_"),
                        QStringLiteral("archive_told_"),     QStringLiteral("archive_asked_"),
                        QStringLiteral("archive_restored_"), QStringLiteral("archive_cursor_")};
    // The loop changes the list in place: "archive_cursor_" becomes "archive_cursor_a1" for
    // account "a1". The device's key is appended afterwards, since it ends in the device id and
    // must not get the account id as well.
    for (QString &key : rest)
        key += account;
    if (deviceId)
        rest << QStringLiteral("last_resort_published_") + *deviceId;
    for (const QString &key : rest)
        co_await removePreferenceChained(preferences, key);

    // Clearing the log also drops the notes of the best-effort steps above; failures of the
    // folders and of the logout come later and stay on record.
    Step crashes = [] { return CrashLog().clear(); };
    co_await bestEffort(QStringLiteral("журнал сбоев"), std::move(crashes));
    const QStringList folders = {QStringLiteral("attachments"), QStringLiteral("avatars"),
                                 QStringLiteral("tracks")};
    for (const QString &folder : folders) {
        // The lambda is a coroutine that reads its capture, so the closure must outlive the task;
        // bestEffort holds it in its own parameter until the await ends.
        Step remove = [folder]() -> QCoro::Task<void> {
            removeCacheFolder(folder);
            co_return;
        };
        co_await bestEffort(folder, std::move(remove));
    }
    // Last, because clearing the session is what makes the sign-out final; any earlier throw
    // leaves the account signed in.
    co_await logoutOnServer(apiClient, sessionStore, *stores);
}

QCoro::Task<void> wipeForStartOver(std::shared_ptr<AccountStores> stores)
{
    // No step here is best effort: the first failure ends the sequence and leaves the later items
    // in place. The session store is not touched, so the account remains signed in for the new
    // start.
    co_await stores->mlsState.wipe();
    co_await stores->messages.wipe();
    co_await removePreferenceChainedOrFail(stores->preferences,
                                           QStringLiteral("device_id_") + stores->accountId);
    co_await stores->readCursors.clearAll();
}

} // namespace kiveta
