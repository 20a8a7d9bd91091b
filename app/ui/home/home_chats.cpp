/*
 * Keeps the home screen's chat list current and answers what in it is unread. A refresh sends the
 * outboxes, takes up invitations, fetches the server's list, works on each group, prunes the local
 * stores and publishes the outcome, with the last messages following at the end. Sync events are
 * counted between refreshes, and timers turn them into refreshes of single chats. The tasks share
 * one core through a shared pointer, so they may outlive the home object. Changes to what the list
 * shows go through publish, whose signal also updates the tray marker.
 */
#include "app/ui/home/home_chats.h"

#include "app/chats/drafts/draft_store.h"
#include "app/chats/for_each_concurrently.h"
#include "app/chats/islands/island_store.h"
#include "app/chats/islands/pinned_muted_store.h"
#include "app/chats/known_chat_groups.h"
#include "app/chats/known_chats_store.h"
#include "app/chats/read_count.h"
#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"
#include "app/core/shared_result.h"
#include "app/core/timing_log.h"
#include "app/core/tray_unread_marker.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/cursors/read_cursor_store.h"
#include "app/messaging/outbox/author_key.h"
#include "app/messaging/outbox/history_assembly.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/model/log_entry_view.h"
#include "app/session/session_starter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kiveta {

// The state that the home object and its running tasks share. A task holds its own reference, so a
// step that resumes after the home object was destroyed still finds the stores, while owner is
// null and publish does nothing.
struct HomeChatsCore
{
    explicit HomeChatsCore(HomeChatsSetup setup_)
        : setup(std::move(setup_))
        , knownChats(setup.accountId, *setup.preferences)
        , islands(setup.accountId, *setup.preferences)
        , pinnedMuted(*setup.preferences)
        , drafts(*setup.preferences, setup.accountId, setup.storage)
        , readCursors(setup.accountId, *setup.preferences)
    {}

    // Declared ahead of the stores because members are initialised in the order of declaration,
    // and the stores' constructors read the account and the preferences from it.
    HomeChatsSetup setup;
    KnownChatsStore knownChats;
    IslandStore islands;
    PinnedMutedStore pinnedMuted;
    DraftStore drafts;
    ReadCursorStore readCursors;
    HomeChatsState state;
    // Group id, a blank and an error text, each recorded once while the home state lives.
    QSet<QString> reportedErrors;
    // Notes chats a resettle was tried for, each once while the home state lives.
    QSet<QString> notesChatsTried;
    // The latest single-flight refresh, and whether it has begun (it may wait for the one before).
    std::shared_ptr<SharedResult<bool>> running;
    std::shared_ptr<bool> runningBegun;
    // How many refreshes of a chat have started so far. A refresh remembers its own number and
    // drops its result if the number has moved on by the time its data is there.
    QHash<QString, int> runCounters;
    // Each group's record as the server listed it when its last fetch completed: a group the
    // server lists unchanged since then has no message or commit to fetch.
    QHash<QString, GroupRecord> fetchedAs;
    // Messages for this chat are not counted as new, and its refresh runs on the open-chat timer
    // instead of the chat's own.
    std::optional<QString> openChatId;
    // The chat the pending open-chat timer refreshes.
    QString openChatTimerFor;
    QPointer<HomeChats> owner;

    // A setup without a shown callback counts as shown for as long as the owner lives.
    bool shown() const { return owner && (!setup.shown || setup.shown()); }

    // One repaint; nothing once the home screen is gone.
    template<typename Change>
    void publish(Change change)
    {
        // The change itself is skipped too, not just the signal: state stays as it was, although a
        // store written before this call keeps its new value.
        if (!shown())
            return;
        // The state changes before the signal goes out, since updateTrayUnread runs on that signal
        // and reads the new values.
        change(state);
        emit owner->changed();
    }
};

QHash<QString, QDateTime> lastMessageTimes(const HomeChatsState &state)
{
    QHash<QString, QDateTime> times;
    for (auto last = state.lastMessages.cbegin(); last != state.lastMessages.cend(); ++last)
        times.insert(last.key(), QDateTime::fromMSecsSinceEpoch(toMillis(last->time)));
    return times;
}

namespace {

// Events counted while the list was being fetched for messages the list holds already.
void dropListedEvents(HomeChatsState &state)
{
    // Needs state.groups to be set. Events that came without a sequence number are in the count
    // but not in seqs, so they stay counted. With a count of 4, seqs 5, 6 and 9 and a listed
    // sequence of 6, two are dropped and the count becomes 2: the event 9 and the one without a
    // number.
    for (const GroupRecord &group : *state.groups) {
        const auto seqs = state.newMessageSeqs.find(group.id);
        if (seqs == state.newMessageSeqs.end() || !group.messageSeq)
            continue;
        const qint64 listedSeq = *group.messageSeq;
        const qsizetype dropped =
            seqs->removeIf([listedSeq](qint64 seq) { return seq <= listedSeq; });
        const qint64 left = state.newMessageCounts.value(group.id) - dropped;
        if (left < 1)
            state.newMessageCounts.remove(group.id);
        else
            state.newMessageCounts.insert(group.id, left);
    }
}

using Core = std::shared_ptr<HomeChatsCore>;

// What the per-group work of one refresh collects.
struct GroupPass
{
    // Set when a group's work reconciled members or rotated keys: the records fetched before are
    // then out of date, and the list is fetched once more after the pass.
    bool relist = false;
    QSet<QString> refused;
    // Forced passes only: the groups this device holds, taken once for the pass.
    QList<QByteArray> localGroups;
};

// The text is noted before the report is awaited, so a second refresh that meets the same failure
// meanwhile does not record it again. The group id is part of the text: the same error in two
// groups makes two reports.
QCoro::Task<void> reportGroupFailure(Core core, QString groupId, std::exception_ptr error)
{
    const QString text = groupId + QLatin1Char(' ') + describeError(error);
    if (core->reportedErrors.contains(text))
        co_return;
    core->reportedErrors.insert(text);
    const CrashLog ring;
    co_await ring.reportError(text, CrashSource::sync);
}

// Does one group's share of a refresh: fetch, pending removals, key update on forced passes,
// receipts. Failures of these steps are caught here, so one group's trouble does not end the
// refresh for the others.
QCoro::Task<void> groupWork(Core core, SessionBundlePtr bundle, bool force,
                            std::shared_ptr<GroupPass> pass, GroupRecord group)
{
    // The exception is kept and looked at after the try block because C++ allows no co_await
    // inside a catch handler, and the report has to be awaited.
    std::exception_ptr error;
    try {
        const auto fetched = core->fetchedAs.constFind(group.id);
        if (fetched == core->fetchedAs.cend() || *fetched != group) {
            co_await bundle->syncEngine->fetchGroup(group);
            // Noted after the fetch has succeeded, and with the record as it was listed: a fetch
            // that throws leaves the old entry, so the next refresh fetches the group again.
            core->fetchedAs.insert(group.id, group);
        }
        // The first device in the server's order reconciles the group's pending removals.
        if (!group.pendingRemovals.isEmpty() && !group.members.isEmpty() &&
            group.members.first().deviceId == bundle->device.id) {
            const bool reconciled = co_await bundle->groupEngine->reconcileMembers(group);
            if (reconciled)
                pass->relist = true;
        }
        bool keyUpdateDue = false;
        if (force)
            keyUpdateDue = co_await bundle->groupEngine->keyUpdateDue(group, pass->localGroups);
        if (keyUpdateDue) {
            // Fetched again whatever fetchedAs says, so that the rotation starts from the group's
            // latest state: the reconciling above may have moved it on since the first fetch.
            co_await bundle->syncEngine->fetchGroup(group);
            const bool rotated = co_await bundle->groupEngine->rotateKeys(group);
            if (rotated)
                pass->relist = true;
        }
        if (bundle->receipts) {
            const std::uint64_t epoch = co_await bundle->mlsClient->epochOf(group.mlsGroupId);
            bundle->receipts->scheduleSend(group.id, qint64(epoch));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    bool report = true;
    try {
        std::rethrow_exception(error);
    } catch (const RotationRefused &) {
        // A refused rotation is an answer to show in the list, not an error to record: it reaches
        // state.rotationRefused at the end of a forced refresh.
        pass->refused.insert(group.id);
        report = false;
    } catch (const ApiException &failure) {
        // Without an answer there is nothing to tell: the next refresh tries again.
        report = failure.status.has_value();
    } catch (...) {
        report = true;
    }
    if (report)
        co_await reportGroupFailure(core, group.id, error);
}

struct NotesUpkeep
{
    IslandLayout layout;
    bool relist = false;
};

// Brings the layout and the server's list of notes chats into line. Listed notes chats missing
// from the layout are added with the default title, and the island is made sure of. Then chats
// that the layout holds but the server does not list are resettled. The caller must go on with the
// returned layout, since the one passed in may be outdated by then.
QCoro::Task<NotesUpkeep> notesChatUpkeep(Core core, SessionBundlePtr bundle,
                                         QList<GroupRecord> groups, IslandLayout layout)
{
    NotesUpkeep result{std::move(layout)};
    QSet<QString> listed;
    bool anyNotes = false;
    for (const GroupRecord &group : groups) {
        listed.insert(group.id);
        if (!group.isSolo)
            continue;
        anyNotes = true;
        if (!result.layout.soloChats.contains(group.id))
            result.layout =
                co_await core->islands.putSoloChat(group.id, kNotesChatTitle, std::nullopt);
    }
    if (anyNotes && !result.layout.soloIsland())
        result.layout = co_await core->islands.ensureSoloIsland();

    const std::shared_ptr<GroupEngine> engine = bundle->groupEngine;
    for (const GroupRecord &group : groups) {
        if (!group.isSolo)
            continue;
        try {
            co_await engine->settleFreshSoloGroup(group);
        } catch (...) {
            // Settled again by the next refresh.
        }
    }
    // The keys are copied because the loop may replace the layout while it runs.
    const QStringList noted = result.layout.soloChats.keys();
    for (const QString &chatId : noted) {
        if (listed.contains(chatId) || core->notesChatsTried.contains(chatId))
            continue;
        // Noted before the attempt, so neither a failure nor an overlapping refresh leads to a
        // second one. noteSoloChatDeleting puts a chat in the same set to keep it from being
        // resettled.
        core->notesChatsTried.insert(chatId);
        bool gone = false;
        try {
            co_await engine->resettleSoloChat(chatId);
            result.relist = true;
        } catch (const ApiException &failure) {
            // A 404 takes the chat out of the layout. Other failures leave it there, since they do
            // not say that the chat is gone. The removal is awaited after the handler, where
            // co_await is allowed.
            gone = failure.status == 404;
        } catch (...) {
            // Not tried again while this home state lives.
        }
        if (gone)
            result.layout = co_await core->islands.removeSoloChat(chatId);
    }
    co_return result;
}

// Notes chats are saved under the title the layout gives them, so the layout passed in should hold
// them already: the refresh calls this after notesChatUpkeep. The merged records are published as
// well, because withKnownChatsIn reads them from the state.
QCoro::Task<void> saveKnownChatsIn(Core core, QString ownDeviceId, QList<GroupRecord> groups,
                                   IslandLayout layout)
{
    QList<ChatRecord> fresh;
    fresh.reserve(groups.size());
    for (const GroupRecord &group : groups) {
        const GroupRecord titled =
            group.isSolo ? withName(group, soloTitleOf(layout, group.id)) : group;
        fresh.append(chatRecordOf(titled, ownDeviceId, core->setup.aliasOf));
    }
    const QList<ChatRecord> merged = co_await core->knownChats.merge(std::move(fresh));
    core->publish([merged](HomeChatsState &state) { state.knownChats = merged; });
}

// The message the chat list shows for the chat: the newest plain one among the pending
// entries and the history, read in pages that grow by four while they hold none.
QCoro::Task<std::optional<Message>> lastMessageOf(SessionBundlePtr bundle, GroupRecord chat,
                                                  std::optional<QList<OutboxEntry>> given)
{
    const AccountMessageStore &store = bundle->stores->messages;
    // An empty list given here means that the chat has nothing pending and is used as it is; the
    // store is read when no list was given at all.
    const QList<OutboxEntry> entries = given ? *given : co_await store.outboxEntries(chat.id);
    QList<Message> pending;
    pending.reserve(entries.size());
    for (const OutboxEntry &entry : entries)
        pending.append(Message::fromOutboxEntry(entry, bundle->device.id));
    QList<MemberDevice> devices;
    // Members whose removal is pending are included, so that messages from their devices can still
    // be matched to an author.
    for (const MemberRecord &member : chat.members + chat.pendingRemovals)
        devices.append({member.deviceId, member.userId});
    const AuthorKeyOf authorOf = authorKeyOf(devices, bundle->device.id);
    const std::shared_ptr<const MessageLog> log = co_await store.openHistory();
    // Each round reads again from the newest entry with a larger limit. Were the first page 20
    // entries, a chat of 50 entries without a plain message would be read with limits 20 and 80;
    // the second read returns 50, fewer than asked for, so the history is used up and there is no
    // last message.
    for (qint32 limit = HomeChats::kLastMessagePage;; limit *= 4) {
        const QList<LogEntry> stored = co_await log->latest(chat.id, limit);
        QList<LogEntryView> views;
        views.reserve(stored.size());
        for (const LogEntry &entry : stored)
            views.append(LogEntryView(entry));
        if (std::optional<Message> last = mergeLogEntries(views, pending, authorOf))
            co_return last;
        if (stored.size() < limit)
            co_return std::nullopt;
    }
}

// Replaces the whole map of last messages, so a chat left out of the list passed in loses its
// entry. Callers therefore pass the full list they show, not just the chat that changed.
QCoro::Task<void> loadLastMessagesIn(Core core, SessionBundlePtr bundle, QList<GroupRecord> chats)
{
    const auto started = std::chrono::steady_clock::now();
    std::optional<QHash<QString, QList<OutboxEntry>>> byGroup;
    try {
        // The outbox is read once for the whole list and grouped by chat, which spares one read
        // per chat. A chat without entries then gets an empty list, not a missing one.
        const QList<OutboxEntry> entries = co_await bundle->stores->messages.outboxEntries();
        QHash<QString, QList<OutboxEntry>> grouped;
        for (const OutboxEntry &entry : entries)
            grouped[entry.groupId].append(entry);
        byGroup = std::move(grouped);
    } catch (...) {
        // Each chat reads its own entries then.
    }
    QHash<QString, Message> last;
    for (const GroupRecord &chat : chats) {
        std::optional<QList<OutboxEntry>> given;
        if (byGroup)
            given = byGroup->value(chat.id);
        try {
            std::optional<Message> message = co_await lastMessageOf(bundle, chat, given);
            if (message)
                last.insert(chat.id, std::move(*message));
        } catch (...) {
            // The chat shows no last message this time.
        }
    }
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const TimingLog timings;
    co_await timings.record(RunPlace::chats, took, chats.size());
    core->publish([last](HomeChatsState &state) { state.lastMessages = last; });
}

// Returns the known chats alone, as group records, without the groups passed in: callers append
// the result to their own list. It reads the known chats and the last messages from the state, so
// those must be published first.
QList<GroupRecord> withKnownChatsIn(const HomeChatsCore &core, const QList<GroupRecord> &groups,
                                    bool includeAll)
{
    return knownChatsAsGroups(core.state.knownChats, groups, includeAll,
                              lastMessageTimes(core.state));
}

QStringList idsOf(const QList<GroupRecord> &groups)
{
    QStringList ids;
    ids.reserve(groups.size());
    for (const GroupRecord &group : groups)
        ids.append(group.id);
    return ids;
}

// The steps of one refresh; a failure that escapes ends it.
QCoro::Task<void> pipelineSteps(Core core, SessionBundlePtr bundle, bool force)
{
    if (core->setup.initialSync) {
        try {
            co_await core->setup.initialSync();
        } catch (...) {
            // The first sync's own steps record what failed; the refresh goes on.
        }
    }
    const std::shared_ptr<SyncEngine> sync = bundle->syncEngine;
    try {
        co_await sync->flushAllOutboxes();
    } catch (...) {
        // What stays in the outbox goes with the next flush.
    }

    const std::shared_ptr<GroupEngine> engine = bundle->groupEngine;
    std::function<QCoro::Task<InviteResult>()> invites = [engine] {
        return engine->processInvitesQueued();
    };
    const std::optional<InviteResult> invited =
        co_await runOptionalCall<InviteResult>(step::kInvites, std::move(invites));
    // Without a result the refresh goes on with the groups the device is in already. A group that
    // was marked as gone and has now been joined again loses that mark before the list is worked
    // through.
    if (invited) {
        const QSet<QString> gone = sync->goneGroups();
        for (const GroupRecord &group : invited->joined) {
            if (gone.contains(group.id))
                sync->clearGroupGone(group.id);
        }
        if (core->setup.noteInviteFailures)
            core->setup.noteInviteFailures(*invited);
        if (!invited->joined.isEmpty())
            co_await bundle->stores->archive.backfill();
    }

    // Cleared before the list is requested, not after: an event that arrives during the fetch is
    // counted anew and would be lost by a later clear. dropListedEvents then takes off those the
    // list already contains. If event 12 arrives meanwhile, a list that reaches 12 drops it and
    // one that reaches 11 keeps it as new.
    core->publish([](HomeChatsState &state) {
        state.newMessageCounts.clear();
        state.newMessageSeqs.clear();
        state.activityTimes.clear();
    });

    GroupsApi groupsApi(bundle->stores->apiClient);
    QList<GroupRecord> groups = co_await groupsApi.listGroups();
    auto pass = std::make_shared<GroupPass>();
    if (force)
        pass->localGroups = co_await bundle->mlsClient->groupIds();
    std::function<QCoro::Task<void>(GroupRecord)> work = [core, bundle, force,
                                                          pass](GroupRecord group) {
        return groupWork(core, bundle, force, pass, std::move(group));
    };
    // The records are worked on as first listed. Fetching the list again waits until the pass is
    // over, so several changed groups cost one more request, not one each.
    co_await forEachConcurrently<GroupRecord>(groups, std::move(work));
    if (pass->relist)
        groups = co_await groupsApi.listGroups();

    // Pruning goes by the server's list, so it must come after a successful fetch: if listing
    // throws, the refresh ends before this point and no store is pruned against a missing list.
    QStringList listed = idsOf(groups);
    const CursorMap reads = co_await bundle->stores->readCursors.prune(listed);
    // Pins and mutes are shared by the accounts of this computer: only this account's chats
    // are pruned.
    QStringList accountChats = listed;
    for (const ChatRecord &known : core->knownChats.load())
        accountChats.append(known.id);
    const PinnedMuted pinned = co_await core->pinnedMuted.prune(accountChats, listed);
    IslandLayout layout = co_await core->islands.pruneChats(listed);
    // A draft of a chat this device has never listed came from another device ahead of the
    // chat's invitation here: it stays until the chat is known.
    co_await core->drafts.prune(listed, accountChats);

    const NotesUpkeep upkeep = co_await notesChatUpkeep(core, bundle, groups, std::move(layout));
    if (upkeep.relist)
        groups = co_await groupsApi.listGroups();

    co_await saveKnownChatsIn(core, bundle->device.id, groups, upkeep.layout);
    const QSet<QString> refused = pass->refused;
    // The parts go out in one change, so no repaint shows new groups with old cursors or islands.
    // The groups are set first because dropListedEvents reads them. The refused set is written on
    // forced passes alone: other passes check for no due key update, and their set would wipe out
    // what a forced one found.
    core->publish([groups, reads, pinned, upkeep, force, refused](HomeChatsState &state) {
        state.groups = groups;
        dropListedEvents(state);
        state.readCursors = reads;
        state.pinnedMuted = pinned;
        state.islands = upkeep.layout;
        if (force)
            state.rotationRefused = refused;
    });
    if (core->setup.reopenPaneChat)
        co_await core->setup.reopenPaneChat(bundle, groups);
    // Comes after the list is published, so the chats appear without waiting for their histories
    // to be read.
    co_await loadLastMessagesIn(core, bundle, groups + withKnownChatsIn(*core, groups, false));
    if (core->setup.mergeLayout)
        core->setup.mergeLayout();
}

// Turns a failed session start into a null bundle, so callers have one case to test for.
QCoro::Task<SessionBundlePtr> bundleOrNone(Core core)
{
    try {
        SessionBundlePtr bundle = co_await core->setup.sessionBundle();
        co_return bundle;
    } catch (...) {
        // The start failed or is gone.
    }
    co_return SessionBundlePtr();
}

// Returns true when the steps ran to the end. Failures the steps handle themselves, such as one
// group's fetch or a flush, still count as success.
QCoro::Task<bool> runPipeline(Core core, bool force)
{
    const SessionBundlePtr bundle = co_await bundleOrNone(core);
    if (!bundle)
        co_return false;
    bool done = false;
    try {
        co_await pipelineSteps(core, bundle, force);
        done = true;
    } catch (...) {
        // What was done stays done; the caller learns the refresh failed.
    }
    co_return done;
}

// Waits for the refresh before it, whatever its result, and then marks itself as begun. From that
// moment refreshOnce no longer lets new calls join it.
QCoro::Task<bool> refreshAfter(Core core, std::shared_ptr<SharedResult<bool>> before,
                               std::shared_ptr<bool> begun)
{
    if (before)
        co_await before->wait();
    *begun = true;
    const bool done = co_await runPipeline(core, false);
    co_return done;
}

// Gives the caller a refresh that had not begun before the call. Say A is running and B calls: B
// starts a second one that waits for A. C calls while it waits and joins it. Once A is done the
// second begins, and a call from D then queues a third behind it.
QCoro::Task<bool> refreshOnce(Core core)
{
    std::shared_ptr<SharedResult<bool>> running = core->running;
    const bool idle = !running || running->done();
    // A refresh that has begun may have read the server before what this call follows (an
    // invitation that came meanwhile): the call gets the next one, which every call joins
    // until it begins.
    if (idle || *core->runningBegun) {
        auto begun = std::make_shared<bool>(false);
        running = SharedResult<bool>::start(refreshAfter(core, idle ? nullptr : running, begun));
        core->running = running;
        core->runningBegun = begun;
    }
    const bool done = co_await running->wait();
    co_return done;
}

QCoro::Task<void> flushQuietly(Core core)
{
    const SessionBundlePtr bundle = co_await bundleOrNone(core);
    if (!bundle)
        co_return;
    try {
        co_await bundle->syncEngine->flushAllOutboxes();
    } catch (...) {
        // What stays in the outbox goes with the next flush.
    }
}

// The list's chats as the chat list shows them: the refreshed list, else the session's own,
// followed by the known chats (all of them while the session runs from this computer's data).
QList<GroupRecord> shownChats(const HomeChatsCore &core, const SessionBundle &bundle)
{
    const QList<GroupRecord> groups = core.state.groups ? *core.state.groups : bundle.groups;
    return groups + withKnownChatsIn(core, groups, bundle.fromCache);
}

// Reads local data again without asking the server for a new list. The known chats are published
// before shownChats is called, because that builds its list from the state.
QCoro::Task<void> reloadChatsIn(Core core)
{
    const SessionBundlePtr bundle = co_await bundleOrNone(core);
    if (!bundle || !core->shown())
        co_return;
    const QList<ChatRecord> known = core->knownChats.load();
    core->publish([known](HomeChatsState &state) { state.knownChats = known; });
    co_await loadLastMessagesIn(core, bundle, shownChats(*core, *bundle));
}

// The store is written first and the state takes the map it returns. Unlike the quiet helpers,
// this lets a failed session start or write reach the caller.
QCoro::Task<void> setReadCursorIn(Core core, QString chatId, qint64 count)
{
    const SessionBundlePtr bundle = co_await core->setup.sessionBundle();
    const CursorMap reads = co_await bundle->stores->readCursors.set(std::move(chatId), count);
    core->publish([reads](HomeChatsState &state) { state.readCursors = reads; });
}

// Replaces a listed record and does not add one: without a list, or for a chat that is not in it,
// the state stays the same.
void replaceGroupIn(HomeChatsCore &core, const GroupRecord &group)
{
    if (!core.state.groups)
        return;
    core.publish([group](HomeChatsState &state) {
        for (GroupRecord &listed : *state.groups) {
            if (listed.id == group.id)
                listed = group;
        }
    });
}

} // namespace

HomeChats::HomeChats(HomeChatsSetup setup, QObject *parent)
    : QObject(parent)
    , m_core(std::make_shared<HomeChatsCore>(std::move(setup)))
    , m_openChatTimer(new QTimer(this))
{
    m_core->owner = this;
    // Connected to the object's own signal, so each published change brings the tray marker up to
    // date and callers need not do it.
    connect(this, &HomeChats::changed, this, &HomeChats::updateTrayUnread);
    m_openChatTimer->setSingleShot(true);
    connect(m_openChatTimer, &QTimer::timeout, this,
            [this] { spawnGuarded(refreshOpenChat(m_core->openChatTimerFor)); });
}

HomeChats::~HomeChats()
{
    // The account's unread messages are no longer this window's to tell.
    trayUnreadMarker().set(false);
}

const HomeChatsState &HomeChats::state() const
{
    return m_core->state;
}

// Runs a forced refresh at once, with the check for due key updates. It neither joins nor waits
// for the single-flight refresh of refreshOnce, so the two may overlap.
QCoro::Task<bool> HomeChats::refreshChatList()
{
    return runPipeline(m_core, true);
}

QCoro::Task<bool> HomeChats::refreshChatListOnce()
{
    return refreshOnce(m_core);
}

QCoro::Task<std::optional<QString>> HomeChats::pullToRefresh()
{
    // The local copy keeps the core alive across the wait; after it the code uses core and not
    // this, since the home object may be gone by then.
    const Core core = m_core;
    if (core->setup.runsFromLocalState && core->setup.runsFromLocalState()) {
        if (core->setup.refreshAccount)
            core->setup.refreshAccount();
        co_return std::nullopt;
    }
    const bool done = co_await refreshOnce(core);
    if (!done && core->shown())
        co_return std::optional<QString>(kRefreshFailed);
    co_return std::nullopt;
}

QCoro::Task<void> HomeChats::loadLastMessages(SessionBundlePtr bundle, QList<GroupRecord> chats)
{
    return loadLastMessagesIn(m_core, std::move(bundle), std::move(chats));
}

QCoro::Task<void> HomeChats::flushOutboxesQuietly()
{
    return flushQuietly(m_core);
}

QCoro::Task<void> HomeChats::saveKnownChats(QString ownDeviceId, QList<GroupRecord> groups)
{
    return saveKnownChatsIn(m_core, std::move(ownDeviceId), std::move(groups),
                            m_core->islands.load());
}

void HomeChats::loadKnownChats()
{
    const QList<ChatRecord> known = m_core->knownChats.load();
    m_core->publish([known](HomeChatsState &state) { state.knownChats = known; });
}

void HomeChats::loadIslands()
{
    const IslandLayout layout = m_core->islands.load();
    m_core->publish([layout](HomeChatsState &state) { state.islands = layout; });
}

void HomeChats::loadPinnedMuted()
{
    const PinnedMuted pinned = m_core->pinnedMuted.load();
    m_core->publish([pinned](HomeChatsState &state) { state.pinnedMuted = pinned; });
}

void HomeChats::loadReadCursors()
{
    const CursorMap reads = m_core->readCursors.load();
    m_core->publish([reads](HomeChatsState &state) { state.readCursors = reads; });
}

// Publishes the four stores in one change, so the list repaints once and does not show a new
// layout with old pins or cursors.
void HomeChats::reloadAfterLayoutMerge()
{
    const HomeChatsCore &core = *m_core;
    const PinnedMuted pinned = core.pinnedMuted.load();
    const IslandLayout layout = core.islands.load();
    const QList<ChatRecord> known = core.knownChats.load();
    const CursorMap reads = core.readCursors.load();
    m_core->publish([pinned, layout, known, reads](HomeChatsState &state) {
        state.pinnedMuted = pinned;
        state.islands = layout;
        state.knownChats = known;
        state.readCursors = reads;
    });
}

QCoro::Task<void> HomeChats::reloadChats()
{
    return reloadChatsIn(m_core);
}

// Until the next list arrives, shownChats falls back to the session's own groups, and the tray
// marker stays as it is.
void HomeChats::clearGroups()
{
    m_core->publish([](HomeChatsState &state) { state.groups.reset(); });
}

QList<GroupRecord> HomeChats::withKnownChats(const QList<GroupRecord> &groups,
                                             bool includeAll) const
{
    return withKnownChatsIn(*m_core, groups, includeAll);
}

bool HomeChats::isChatHidden(const GroupRecord &group) const
{
    // The namespace is needed: inside the class the plain name finds this member and hides the
    // free function.
    return kiveta::isChatHidden(m_core->state.knownChats, group,
                                m_core->state.newMessageCounts.value(group.id));
}

QSet<QString> HomeChats::closedChatIds() const
{
    return kiveta::closedChatIds(m_core->state.knownChats);
}

// Messages past the read cursor plus the events counted since the list. With 10 messages, a cursor
// at 7 and 2 new events this gives 5. A cursor at 12 would make the first part -2, which is raised
// to 0, so the result is 2. A chat without a cursor counts from 0.
qint64 HomeChats::unreadCount(const GroupRecord &group) const
{
    const HomeChatsState &state = m_core->state;
    const qint64 unreadOnServer = group.messageCount - state.readCursors.value(group.id, 0);
    return std::max<qint64>(unreadOnServer, 0) + state.newMessageCounts.value(group.id);
}

bool HomeChats::hasUnreadUnmuted() const
{
    const HomeChatsState &state = m_core->state;
    if (!state.groups)
        return false;
    const QList<GroupRecord> listed = *state.groups + withKnownChats(*state.groups, false);
    return std::any_of(listed.begin(), listed.end(), [&](const GroupRecord &group) {
        return !state.pinnedMuted.isMuted(group.id) && !isChatHidden(group) &&
               unreadCount(group) > 0;
    });
}

void HomeChats::updateTrayUnread()
{
    // Until the first list there is nothing to tell; a notification may have raised it.
    if (m_core->state.groups)
        trayUnreadMarker().set(hasUnreadUnmuted());
}

void HomeChats::followSyncEngine(const SyncEngine &engine)
{
    // The unique connection makes it harmless to call this again with the same engine; a second
    // connection would run the slot twice for one signal.
    connect(&engine.events(), &SyncEngineEvents::groupChanged, this, &HomeChats::onGroupFetched,
            Qt::UniqueConnection);
}

void HomeChats::setOpenChatId(std::optional<QString> chatId)
{
    m_core->openChatId = std::move(chatId);
}

const std::optional<QString> &HomeChats::openChatId() const
{
    return m_core->openChatId;
}

// Starting a running timer begins its delay anew, so a burst of events ends in one refresh after
// the last of them. The id is stored apart from openChatId so that refreshOpenChat can tell when
// another chat has been opened since.
void HomeChats::restartOpenChatTimer()
{
    if (!m_core->openChatId)
        return;
    m_core->openChatTimerFor = *m_core->openChatId;
    m_openChatTimer->start(m_core->setup.openChatDelay);
}

QCoro::Task<void> HomeChats::refreshOpenChat(QString chatId)
{
    const Core core = m_core;
    if (!core->shown() || core->openChatId != chatId)
        co_return;
    co_await refreshChatIn(core, chatId, 0);
    const SessionBundlePtr bundle = co_await bundleOrNone(core);
    // Checked again because the user may have left the chat or the home screen during the waits
    // above.
    if (!bundle || !core->shown() || core->openChatId != chatId)
        co_return;
    co_await loadLastMessagesIn(core, bundle, shownChats(*core, *bundle));
}

void HomeChats::noteNewMessage(const QString &chatId, qint64 seq)
{
    if (m_core->openChatId == chatId)
        return;
    // The event may come after a list that was fetched with the message in it.
    if (const std::optional<QList<GroupRecord>> &listed = m_core->state.groups; listed && seq > 0) {
        for (const GroupRecord &group : *listed)
            if (group.id == chatId && group.messageSeq && *group.messageSeq >= seq)
                return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    m_core->publish([chatId, now, seq](HomeChatsState &state) {
        state.newMessageCounts[chatId] += 1;
        if (seq > 0)
            state.newMessageSeqs[chatId].append(seq);
        // The first event sets the time and later ones leave it, until a refresh clears the map.
        if (!state.activityTimes.contains(chatId))
            state.activityTimes.insert(chatId, now);
    });
}

void HomeChats::scheduleChatRefresh(const QString &chatId)
{
    if (m_core->openChatId != chatId)
        restartChatRefreshTimer(chatId);
}

void HomeChats::restartChatRefreshTimer(const QString &chatId)
{
    startChatTimer(chatId, m_core->setup.chatRefreshDelay, 0);
}

QCoro::Task<void> HomeChats::refreshChat(QString chatId, int attempt)
{
    return refreshChatIn(m_core, std::move(chatId), attempt);
}

QCoro::Task<void> HomeChats::setReadCursor(QString chatId, qint64 count)
{
    return setReadCursorIn(m_core, std::move(chatId), count);
}

void HomeChats::replaceGroup(const GroupRecord &group)
{
    replaceGroupIn(*m_core, group);
}

void HomeChats::publish(const std::function<void(HomeChatsState &)> &change)
{
    m_core->publish(change);
}

void HomeChats::noteSoloChatDeleting(const QString &chatId)
{
    m_core->notesChatsTried.insert(chatId);
}

// Keeps at most one pending timer per chat: a new start deletes the one before, so quick events
// are gathered into one refresh, and a fresh event also replaces a waiting retry and its attempt
// number.
void HomeChats::startChatTimer(const QString &chatId, std::chrono::milliseconds delay, int attempt)
{
    if (QTimer *pending = m_chatTimers.take(chatId))
        delete pending;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    m_chatTimers.insert(chatId, timer);
    connect(timer, &QTimer::timeout, this, [this, timer, chatId, attempt] {
        // The entry is taken out before the refresh starts, so that a retry started by it does not
        // find a timer that has already fired. The timer is deleted later because this code runs
        // inside its own signal.
        if (m_chatTimers.value(chatId) == timer)
            m_chatTimers.remove(chatId);
        timer->deleteLater();
        if (m_core->shown())
            spawnGuarded(refreshChatIn(m_core, chatId, attempt));
    });
    timer->start(delay);
}

// Ends a chat's wait as soon as the sync engine reports its group. The chat leaves the waiting set
// even when the home screen is not shown; a refresh that still finds no count puts it back, so the
// next report tries again.
void HomeChats::onGroupFetched(const QString &groupId)
{
    if (!m_core->state.waitingChats.remove(groupId) || !m_core->shown())
        return;
    // The last try: it starts no retries of its own.
    spawnGuarded(refreshChatIn(m_core, groupId, kChatRetries));
}

QCoro::Task<void> HomeChats::refreshChatIn(std::shared_ptr<HomeChatsCore> core, QString chatId,
                                           int attempt)
{
    // Taken before anything is awaited, so that at the end just the events from before the refresh
    // are taken off and those that arrive during it remain new.
    const qint64 noted = core->state.newMessageCounts.value(chatId);
    const int run = ++core->runCounters[chatId];
    try {
        const SessionBundlePtr bundle = co_await core->setup.sessionBundle();
        GroupsApi groupsApi(bundle->stores->apiClient);
        const GroupRecord group = co_await groupsApi.getGroup(chatId);
        ReadCountInput input;
        input.messages = co_await bundle->syncEngine->messagesOf(chatId);
        input.cursors = bundle->stores->topicCursors.topicCursorOf(chatId);
        // A newer refresh of the chat started meanwhile: only its result counts.
        if (core->runCounters.value(chatId) != run)
            co_return;
        input.joinedAtSeq = group.joinedAtSeq;
        input.messageCount = group.messageCount;
        input.messageSeq = group.messageSeq;
        const ReadCount read = computeReadCount(input);
        // No count could be worked out yet. If the group has a sequence and the cursors include
        // the general topic, the chat waits for onGroupFetched or for a retry. Attempts run from 0
        // up to kChatRetries, and the last one sets no further timer.
        if (!read.count) {
            if (group.messageSeq && containsGeneralTopic(input.cursors)) {
                core->state.waitingChats.insert(chatId);
                if (attempt < kChatRetries && core->shown())
                    core->owner->startChatTimer(chatId, core->setup.chatRetryDelay, attempt + 1);
            }
            co_return;
        }
        core->state.waitingChats.remove(chatId);
        co_await setReadCursorIn(core, chatId, *read.count);
        if (!core->shown())
            co_return;
        replaceGroupIn(*core, group);
        core->publish([chatId, noted](HomeChatsState &state) {
            // With 2 events noted at the start and a third arriving meanwhile, the count is 3 and
            // 1 is left. Sequences 7, 8 and 9 are then cut from the front to 9, which keeps the
            // later match against a fetched list right.
            const qint64 left = state.newMessageCounts.value(chatId) - noted;
            if (left < 1) {
                state.newMessageCounts.remove(chatId);
                state.newMessageSeqs.remove(chatId);
                return;
            }
            state.newMessageCounts.insert(chatId, left);
            // The events the read count took in came first.
            QList<qint64> &seqs = state.newMessageSeqs[chatId];
            while (seqs.size() > left)
                seqs.removeFirst();
        });
    } catch (...) {
        // A chat refresh fails quietly; the next event or refresh tries again.
    }
}

} // namespace kiveta
