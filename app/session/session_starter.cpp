/*
 * Brings up the session of one account and hands the caller a bundle of the client, the engines
 * and the records they work on. startSession tries the network path and turns to the cached one
 * only on an API error without a status. Both paths build their group and sync engines with the
 * same helpers, share one client through the context and report through its steps and status. Slow
 * work is spawned on the context, so the bundle returns before it ends, and the run number ties it
 * to its start. Helper coroutines take their arguments by value: the frame then owns what it needs
 * across each co_await.
 */
#include "app/session/session_starter.h"

#include "app/bridge/core_functions.h"
#include "app/chats/for_each_concurrently.h"
#include "app/chats/known_chat_groups.h"
#include "app/crypto/group_failure_text.h"
#include "app/crypto/member_keys.h"
#include "app/server/api_client.h"
#include "app/server/realtime_client.h"

namespace kiveta {

namespace {

// Work is handed over as a callable, not as a task: a QCoro::Task begins to run the moment its
// coroutine is called, so the callable leaves the moment of starting to the step.
template<typename T>
using Body = std::function<QCoro::Task<T>()>;

// Rethrows the error to learn its type, so the pointer must not be null. An ApiException with no
// status gives true; one with status 500, or an exception of another type, gives false.
bool isNoReply(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return !api.status;
    } catch (...) {
        return false;
    }
}

// Each start builds its own engine. Its onGroupChanged is left unset here; makeSyncEngine fills it
// in once there is a sync engine to tell.
std::shared_ptr<GroupEngine> makeGroupEngine(const SessionContext &context,
                                             const std::shared_ptr<const MlsClient> &client)
{
    AccountStores &stores = *context.stores;
    return std::make_shared<GroupEngine>(*client, stores.accountId, GroupsApi(stores.apiClient),
                                         DevicesApi(stores.apiClient), stores.identities,
                                         verifySignature);
}

// A plain coroutine behind the lambdas that call it: its frame holds the stores and the id until
// the reply, even when the lambda that made the call is gone by then.
QCoro::Task<GroupRecord> groupOn(std::shared_ptr<AccountStores> stores, QString groupId)
{
    GroupRecord group = co_await GroupsApi(stores->apiClient).getGroup(std::move(groupId));
    co_return group;
}

QCoro::Task<void> answerTopicAskOf(std::weak_ptr<SyncEngine> weakSync, GroupRecord group)
{
    // The strong pointer is taken only when the answer starts and then keeps the engine alive
    // until it ends; with the engine already gone there is nothing to answer.
    const std::shared_ptr<SyncEngine> sync = weakSync.lock();
    if (!sync)
        co_return;
    try {
        co_await sync->answerTopicAsk(std::move(group));
    } catch (const std::exception &) {
        // Another device of the group answers the ask as well; a missed answer is asked again.
    }
}

// Builds the sync engine and ties it to the group engine both ways: its commits run in the group
// engine's queue, and the group engine's changes come back to it as topic asks. mlsClient and
// trustedIdentities are raw pointers, good only while the captured shared pointers hold their
// targets.
std::shared_ptr<SyncEngine> makeSyncEngine(const std::shared_ptr<SessionContext> &context,
                                           const std::shared_ptr<const MlsClient> &client,
                                           const std::shared_ptr<GroupEngine> &groupEngine,
                                           const QString &deviceId)
{
    const std::shared_ptr<AccountStores> stores = context->stores;
    // The lambdas hold the client, the group engine and the stores for the engine's calls in
    // flight, which may outlive the bundle.
    auto sync = std::make_shared<SyncEngine>(SyncEngineSetup{
        .trustedIdentities = &stores->identities,
        .signatureVerifier = verifySignature,
        .runWithPendingCommits =
            [groupEngine, client](GroupRecord group, SyncEngineSetup::CommitTask task) {
                return groupEngine->runInGroupQueue(std::move(group), std::move(task));
            },
        .getGroup = [stores](QString id) { return groupOn(stores, std::move(id)); },
        .mlsClient = client.get(),
        .messagesApi = MessagesApi(stores->apiClient),
        .messageStore = stores->messages,
        .ownDeviceId = deviceId,
        .ownUserId = stores->accountId,
    });
    // The sync engine owns the group engine through its commit callback, so a strong pointer back
    // would close a cycle and neither would be freed. The context is weak too, so that an engine
    // does not prolong its life.
    std::weak_ptr<SyncEngine> weakSync = sync;
    std::weak_ptr<SessionContext> weakContext = context;
    groupEngine->onGroupChanged = [weakSync, weakContext](const GroupRecord &group) {
        const std::shared_ptr<SessionContext> owner = weakContext.lock();
        if (!owner)
            return;
        // The callback cannot await, so the answer runs as work of the context. The group is
        // captured by copy because the reference need not outlast this call.
        owner->work.spawn([weakSync, group] { return answerTopicAskOf(weakSync, group); });
    };
    return sync;
}

// Takes the client and the byte arrays by value, so all of them stay in the frame while
// sealReceipt works on them.
QCoro::Task<SealedItem> sealOn(std::shared_ptr<const MlsClient> mls, QByteArray groupId,
                               QByteArray body, std::optional<QByteArray> accountKey)
{
    SealedItem sealed = co_await mls->sealReceipt(groupId, body, accountKey);
    co_return sealed;
}

QCoro::Task<std::optional<QByteArray>> openOn(std::shared_ptr<const MlsClient> mls,
                                              QByteArray groupId, QByteArray senderKey,
                                              qint64 epoch, QByteArray sealed,
                                              std::optional<QByteArray> accountKey)
{
    // The epoch must not be negative: the cast would turn -1 into 18446744073709551615. A failure
    // to open leaves as an exception, so a normal return holds a value; the optional is there for
    // the type of the callback.
    QByteArray plain = co_await mls->openSealedReceipt(groupId, senderKey, std::uint64_t(epoch),
                                                       sealed, accountKey);
    co_return std::optional<QByteArray>(std::move(plain));
}

// A receipt's group: the chat list's record when it lists the group, else the server's; none
// when the server refuses or does not answer.
QCoro::Task<std::optional<GroupRecord>>
receiptGroupOf(std::shared_ptr<AccountStores> stores,
               std::function<std::optional<GroupRecord>(const QString &)> listedGroup,
               QString groupId)
{
    // The callback may be unset, and calling an empty std::function throws, hence the check. A
    // listed group also saves the request to the server.
    if (listedGroup) {
        std::optional<GroupRecord> listed = listedGroup(groupId);
        if (listed)
            co_return listed;
    }
    std::function<QCoro::Task<GroupRecord>()> fetch = [stores, groupId] {
        return groupOn(stores, groupId);
    };
    co_return co_await runOptionalCall<GroupRecord>(QStringLiteral("группа квитанции"),
                                                    std::move(fetch));
}

QCoro::Task<std::optional<QByteArray>> senderKeyOn(std::shared_ptr<AccountStores> stores,
                                                   std::shared_ptr<const MlsClient> mls,
                                                   GroupRecord group, QString deviceId)
{
    SignatureCheck verify = verifySignature;
    GroupsApi groups(stores->apiClient);
    const QMap<QString, QByteArray> keys =
        co_await verifiedMemberKeys(group, *mls, groups, stores->identities, verify);
    // QMap::value gives an empty array for a missing key, so contains() is asked first: a device
    // without a verified key gives none, not an empty key.
    co_return keys.contains(deviceId) ? std::optional<QByteArray>(keys.value(deviceId))
                                      : std::nullopt;
}

// Wires the receipt controller to the stores and the client through callbacks. The entries of
// Services go by position, so their order must follow its declaration. listedGroup is copied from
// the context here, so it has to be set before the start gets this far; a later change does not
// reach this controller.
std::shared_ptr<ReceiptController> makeReceipts(const std::shared_ptr<SessionContext> &context,
                                                const std::shared_ptr<const MlsClient> &mls,
                                                const QString &deviceId)
{
    const std::shared_ptr<AccountStores> stores = context->stores;
    // Held weakly, so the controller does not keep the status alive; once the status is gone, a
    // moved read mark is simply not announced.
    std::weak_ptr<SessionStatus> status = context->status;
    ReceiptController::Services services{
        ReceiptApi(stores->apiClient),
        stores->receipts,
        stores->topicCursors,
        [mls](QByteArray groupId, QByteArray body, std::optional<QByteArray> key) {
            return sealOn(mls, std::move(groupId), std::move(body), std::move(key));
        },
        [mls](QByteArray groupId, QByteArray senderKey, qint64 epoch, QByteArray sealed,
              std::optional<QByteArray> key) {
            return openOn(mls, std::move(groupId), std::move(senderKey), epoch, std::move(sealed),
                          std::move(key));
        },
        [stores] { return stores->accountKeys.archiveMasterKey(); },
        [stores, listed = context->listedGroup](QString groupId) {
            return receiptGroupOf(stores, listed, std::move(groupId));
        },
        [stores, mls](GroupRecord group, QString deviceId) {
            return senderKeyOn(stores, mls, std::move(group), std::move(deviceId));
        },
        [status](QString groupId) {
            if (const auto shown = status.lock())
                emit shown->readChanged(groupId);
        },
        deviceId,
        stores->accountId};
    return std::make_shared<ReceiptController>(std::move(services));
}

// Runs strictly in sequence, one group at a time. An exception from any call ends the rest, which
// touches only this spawned work, since the start does not await it.
QCoro::Task<void> startReceipts(std::shared_ptr<ReceiptController> receipts,
                                QList<GroupRecord> groups)
{
    co_await receipts->load();
    co_await receipts->fetchSettings();
    for (const GroupRecord &group : groups)
        co_await receipts->fetchGroup(group);
}

// Shared by the concurrent fetches of one run: how many failed, and the text of the failure that
// came first in time, not in list order.
struct FetchTally
{
    int failures = 0;
    QString firstText;
};

// Lets no exception of the fetch through, whatever its type, so one failing group does not end the
// loop over the others.
QCoro::Task<void> fetchCounted(SessionBundlePtr bundle, std::shared_ptr<FetchTally> tally,
                               GroupRecord group)
{
    std::exception_ptr failure;
    try {
        co_await bundle->syncEngine->fetchGroup(group);
    } catch (...) {
        failure = std::current_exception();
    }
    // The old count is compared, then raised: the first failure sees 0 and stores its text, the
    // second sees 1 and only makes the count 2. A success leaves the count alone.
    if (failure && tally->failures++ == 0)
        tally->firstText = describeGroupFailure(failure);
}

// Every group fetched, a few at a time; a failing group is counted and the others go on.
QCoro::Task<FetchTally> fetchAllGroups(SessionBundlePtr bundle)
{
    // On the heap because each fetch holds its own reference to it; the result is copied out after
    // all of them have ended.
    auto tally = std::make_shared<FetchTally>();
    std::function<QCoro::Task<void>(GroupRecord)> fetch = [bundle, tally](GroupRecord group) {
        return fetchCounted(bundle, tally, std::move(group));
    };
    co_await forEachConcurrently<GroupRecord>(bundle->groups, std::move(fetch));
    FetchTally result = *tally;
    co_return result;
}

} // namespace

// Carries the device record along with the text, so that whoever catches it can tell which device
// waits to be linked.
DeviceNotLinked::DeviceNotLinked(DeviceRecord device_)
    : AppException(QStringLiteral("DeviceNotLinked"),
                   QStringLiteral("Этот компьютер ещё не привязан к аккаунту"))
    , device(std::move(device_))
{}

QCoro::Task<SessionBundlePtr> startSession(std::shared_ptr<SessionContext> context)
{
    AccountStores &stores = *context->stores;
    // This and the opening of the client stand outside the try below: a failure here goes straight
    // to the caller, with no fallback to the cache.
    co_await stores.accountKeys.loadArchiveKey();
    // The client is stored only after open() succeeds. A start that fails later leaves it for the
    // next one, while a failed open leaves null and the next start opens again.
    if (!context->client) {
        MlsClient opened = co_await stores.mlsState.open();
        context->client = std::make_shared<const MlsClient>(std::move(opened));
    }
    const std::shared_ptr<const MlsClient> client = context->client;
    // co_await is not allowed inside a catch handler, so the failure is kept here and the fallback
    // runs after the handler.
    std::exception_ptr failure;
    try {
        SessionBundlePtr bundle = co_await bootstrapSession(context, client);
        co_return bundle;
    } catch (...) {
        failure = std::current_exception();
    }
    // A server that answered with a refusal, or a device not linked, must not be hidden behind a
    // cached session; only a missing reply goes on.
    if (!isNoReply(failure))
        std::rethrow_exception(failure);
    SessionBundlePtr cached = co_await restoreSessionFromCache(context, client);
    // Nothing to restore: the caller gets the network failure, which tells more than a null bundle
    // would.
    if (!cached)
        std::rethrow_exception(failure);
    co_return cached;
}

// The network start, in an order where later steps use what earlier ones left: the device id, then
// the group engine, the group list, the history, the archive and the engines. An exception ends it
// and leaves the status and stores as far as they had come. Invites and orphan removal are
// optional steps: the start goes on without their result.
QCoro::Task<SessionBundlePtr> bootstrapSession(std::shared_ptr<SessionContext> context,
                                               std::shared_ptr<const MlsClient> client)
{
    const std::shared_ptr<AccountStores> stores = context->stores;
    const std::shared_ptr<SessionSteps> steps = context->steps;
    const std::shared_ptr<SessionStatus> status = context->status;

    Body<DeviceRegistration> registerDevice = [stores, client] {
        return stores->registrar.registerDevice(*client);
    };
    const DeviceRegistration registration =
        co_await steps->run<DeviceRegistration>(step::kRegisterDevice, std::move(registerDevice));
    const DeviceRecord &device = registration.device;
    // The record is shown before the throw, and the id is not saved, so a device turned away here
    // leaves no new id for the quick start.
    if (!device.linked) {
        status->setUnlinkedDevice(device);
        throw DeviceNotLinked(device);
    }
    // Clears what an earlier attempt may have shown, now that the device is linked.
    status->setUnlinkedDevice(std::nullopt);

    // Must be read before the save below overwrites it; the choice of the reset reason needs the
    // old value.
    const std::optional<QString> previousId = stores->deviceIds.load();
    co_await stores->deviceIds.save(device.id);

    RealtimeClient *realtime = context->realtime;
    // The realtime client is optional; without one the step still runs and gives false.
    Body<bool> restart = [realtime]() -> QCoro::Task<bool> {
        if (realtime)
            realtime->restartRealtime();
        co_return realtime != nullptr;
    };
    co_await steps->run<bool>(step::kRealtime, std::move(restart));

    // Set only when the registration replaced an earlier one. No stored id gives newDevice; a
    // stored id with mlsState.created() true gives keysLost; a stored id with it false gives
    // signedInElsewhere.
    RegistrationReset reason = RegistrationReset::none;
    if (device.replacedPrevious)
        reason = !previousId                  ? RegistrationReset::newDevice
                 : stores->mlsState.created() ? RegistrationReset::keysLost
                                              : RegistrationReset::signedInElsewhere;
    // With none nothing is written, so a reason saved by an earlier start stays in the store and
    // on the screen.
    if (reason != RegistrationReset::none) {
        co_await stores->registrationReset.save(reason);
        status->setRegistrationReset(reason);
    }

    const std::shared_ptr<GroupEngine> groupEngine = makeGroupEngine(*context, client);

    Body<InviteResult> invites = [groupEngine] { return groupEngine->processInvitesQueued(); };
    // Runs before the list is asked for, so that a group joined just now can be in it. A run
    // without a result leaves the old banner; a run without failures replaces it with an empty
    // one.
    const std::optional<InviteResult> invited =
        co_await steps->runOptional<InviteResult>(step::kInvites, std::move(invites));
    if (invited)
        status->setInviteFailures(inviteFailureBanner(*invited));

    GroupsApi groupsApi(stores->apiClient);
    Body<QList<GroupRecord>> listGroups = [groupsApi]() mutable { return groupsApi.listGroups(); };
    const QList<GroupRecord> groups =
        co_await steps->run<QList<GroupRecord>>(step::kGroups, std::move(listGroups));

    // Gets the list the server has just given. A failed listing ends the start above, so it is
    // never taken for an empty list, which would make each local group look like an orphan.
    Body<int> orphans = [groupEngine, groups] { return groupEngine->removeOrphanGroups(groups); };
    co_await steps->runOptional<int>(step::kOrphans, std::move(orphans));

    QList<ChatRecord> records;
    for (const GroupRecord &group : groups)
        records << chatRecordOf(group, device.id);
    co_await stores->knownChats.merge(records);

    Body<std::shared_ptr<const MessageLog>> history = [stores] {
        return stores->messages.openHistory();
    };
    // The log itself is not used here. Awaiting the step makes a history that cannot be opened
    // stop the start before the archive and the engines.
    co_await steps->run<std::shared_ptr<const MessageLog>>(step::kHistory, std::move(history));

    ArchiveController archive = stores->archive;
    // This and the password prompt are only ever raised here: a false answer leaves the status as
    // it is.
    const bool offer = co_await archive.needsOffer();
    if (offer)
        status->setArchiveOffer(true);
    const bool prompt = co_await archive.needsPasswordPrompt();
    if (prompt)
        status->setArchivePasswordPrompt(true);
    // Weak, so that a progress callback kept by the restore does not hold the steps; progress
    // after they are gone is dropped.
    std::weak_ptr<SessionSteps> weakSteps = steps;
    ArchiveProgress progress = [weakSteps](qint64 messages) {
        if (const auto shown = weakSteps.lock())
            shown->progress(step::kArchiveRestore, QStringLiteral("сообщений: %1").arg(messages));
    };
    // The layout the archive kept stands in while the server holds none.
    OtherEntrySink onLayout = [stores](QByteArray blob) { stores->layout.seedFromArchive(blob); };
    Body<std::optional<qint64>> restore = [archive, onLayout, progress]() mutable {
        return archive.restoreOnFirstStart(onLayout, progress);
    };
    // Awaited before the merge is spawned, so a layout from the archive is seeded before
    // mergeLayout looks at the stores.
    co_await steps->run<std::optional<qint64>>(step::kArchiveRestore, std::move(restore));

    // Beside the rest of the start: the chat list does not wait for the other devices' layout.
    context->work.spawn([stores, steps, merged = context->layoutMerged]() -> QCoro::Task<void> {
        Body<std::optional<bool>> merge = [stores] { return stores->layout.mergeLayout(); };
        const std::optional<bool> changed =
            co_await steps->run<std::optional<bool>>(step::kLayoutMerge, std::move(merge));
        // No value counts as unchanged, and the callback may be unset, so both are checked before
        // the call.
        if (changed.value_or(false) && merged)
            merged();
    });

    // Only newly joined groups call for a backfill: two joined and one failed still runs it, while
    // an invite run that gave nothing or joined nothing skips it.
    if (invited && !invited->joined.isEmpty()) {
        Body<std::optional<qint64>> backfill = [archive]() mutable { return archive.backfill(); };
        co_await steps->run<std::optional<qint64>>(step::kArchiveBackfill, std::move(backfill));
    }

    // device is a reference into registration, yet capturing it by value copies the record, so the
    // step does not depend on that local.
    Body<std::shared_ptr<SyncEngine>> buildEngines =
        [context, client, groupEngine, device]() -> QCoro::Task<std::shared_ptr<SyncEngine>> {
        co_return makeSyncEngine(context, client, groupEngine, device.id);
    };
    const std::shared_ptr<SyncEngine> syncEngine =
        co_await steps->run<std::shared_ptr<SyncEngine>>(step::kEngines, std::move(buildEngines));

    auto attachments = std::make_shared<AttachmentStore>(stores->apiClient, stores->loopbackOrigin);
    // Cleared only once the engines exist, so a network start that fails earlier does not take the
    // cache mark off a session still running from it.
    status->setRunningFromCache(false);

    auto receipts = makeReceipts(context, client, device.id);
    // Filled by position. The last two values say that the bundle is not from the cache and needs
    // no time of last sync; the quick start passes true and that time instead.
    auto bundle = std::make_shared<const SessionBundle>(
        SessionBundle{stores, client, device, registration.keyPackages, groupEngine, syncEngine,
                      attachments, receipts, groups, false, std::nullopt});
    if (realtime)
        receipts->listenRealtime(*realtime);
    context->work.spawn([receipts, groups] { return startReceipts(receipts, groups); });

    // Raised as late as this so that only a start that got its bundle outdates the work of the one
    // before. If run 1 is still fetching when run 2 is raised, it finds 2 instead of 1 and stops.
    const int run = status->raiseStartRun();
    context->work.spawn([context, bundle, run] { return runPostStart(context, bundle, run); });
    co_return bundle;
}

// Builds a bundle from the stored device id, the history and the open client. It does not raise
// the run number or spawn post-start work, so that of an earlier network start is not cut off.
QCoro::Task<SessionBundlePtr> restoreSessionFromCache(std::shared_ptr<SessionContext> context,
                                                      std::shared_ptr<const MlsClient> client)
{
    const std::shared_ptr<AccountStores> stores = context->stores;
    const std::optional<QString> deviceId = stores->deviceIds.load();
    // Returns before the cache mark is set, so the status does not claim a cached session that
    // does not exist.
    if (!deviceId)
        co_return SessionBundlePtr();
    const std::shared_ptr<SessionSteps> steps = context->steps;
    const std::optional<QDateTime> lastSynced = stores->knownChats.syncedAt();
    context->status->setRunningFromCache(true);

    Body<SessionBundlePtr> quickStart = [context, stores, client, deviceId,
                                         lastSynced]() -> QCoro::Task<SessionBundlePtr> {
        co_await stores->messages.openHistory();
        const auto groupEngine = makeGroupEngine(*context, client);
        const auto syncEngine = makeSyncEngine(context, client, groupEngine, *deviceId);
        // Put together locally, as the server cannot be asked: the id comes from the store and the
        // key from the client, and fields not set here keep their defaults.
        DeviceRecord device;
        device.id = *deviceId;
        device.deviceName = QStringLiteral("Windows");
        device.signaturePublicKey = co_await client->signaturePublicKey();
        device.kind = DeviceKind::desktop;
        auto attachments =
            std::make_shared<AttachmentStore>(stores->apiClient, stores->loopbackOrigin);
        // A cached bundle has no key packages, a null receipt controller and an empty group list,
        // so whoever uses the bundle must check receipts before a call.
        co_return std::make_shared<const SessionBundle>(SessionBundle{stores,
                                                                      client,
                                                                      device,
                                                                      std::nullopt,
                                                                      groupEngine,
                                                                      syncEngine,
                                                                      attachments,
                                                                      nullptr,
                                                                      {},
                                                                      true,
                                                                      lastSynced});
    };
    SessionBundlePtr bundle =
        co_await steps->run<SessionBundlePtr>(step::kQuickStart, std::move(quickStart));
    co_return bundle;
}

// Runs its steps one after another: messages first, then the outboxes, the archive and the push
// token. The bundle it holds keeps the engines alive until it ends.
QCoro::Task<void> runPostStart(std::shared_ptr<SessionContext> context, SessionBundlePtr bundle,
                               int run)
{
    const std::shared_ptr<SessionSteps> steps = context->steps;
    const std::shared_ptr<SessionStatus> status = context->status;
    Body<FetchTally> fetch = [bundle] { return fetchAllGroups(bundle); };
    const FetchTally tally = co_await steps->run<FetchTally>(step::kFetchGroups, std::move(fetch));
    // The fetch may take long; by now a newer start may have raised the number or the work may be
    // stopped, and then this tally must not replace the newer banner.
    if (status->startRun() != run || context->work.stopped())
        co_return;
    // Set even with no failures, so that a zero count clears the banner of an earlier run.
    status->setFetchFailures({tally.failures, tally.firstText});

    Body<qint64> flush = [bundle] { return bundle->syncEngine->flushAllOutboxes(); };
    // Caught here so that a failed flush does not keep the archive and the push token from their
    // turn.
    try {
        co_await steps->run<qint64>(step::kFlushOutboxes, std::move(flush));
    } catch (const std::exception &) {
        // What stays in the outbox goes with the next flush.
    }

    QStringList groupIds;
    for (const GroupRecord &group : bundle->groups)
        groupIds << group.id;
    ArchiveController archive = bundle->stores->archive;
    // The number returned is that of the groups asked for, not of messages caught up: three groups
    // give 3.
    Body<int> catchUp = [archive, groupIds]() mutable -> QCoro::Task<int> {
        co_await archive.catchUp(groupIds);
        co_return int(groupIds.size());
    };
    co_await steps->runOptional<int>(step::kArchiveCatchUp, std::move(catchUp));

    const std::shared_ptr<AccountStores> stores = bundle->stores;
    // The step needs a value to return; true only says that registerToken ended without an
    // exception.
    Body<bool> push = [stores]() -> QCoro::Task<bool> {
        co_await stores->push.registerToken();
        co_return true;
    };
    try {
        co_await steps->run<bool>(step::kPush, std::move(push));
    } catch (const std::exception &) {
        // The token goes again with the next start.
    }
}

// Two failures give a count of 2 and the text of the first in the list; none gives a banner equal
// to the default one, which clears what was shown.
FailureBanner inviteFailureBanner(const InviteResult &invited)
{
    // The explicit int is needed: braces reject the narrowing from the list's size type.
    FailureBanner banner{int(invited.failures.size()), {}};
    if (!invited.failures.isEmpty())
        banner.firstText = describeGroupFailure(invited.failures.first().error);
    return banner;
}

} // namespace kiveta
