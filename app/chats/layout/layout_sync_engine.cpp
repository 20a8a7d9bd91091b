/*
 * Brings the layout on this device and the copy on the server together. A pass fetches the
 * server's blob, merges it three ways with the local stores and the base last agreed on, writes
 * the results to those stores, saves a new base and, if local changes wait, uploads under the
 * version it fetched. An upload refused as stale leads to another pass. `mergeLayout` goes through
 * `run`, which lets overlapping calls share one loop of passes, while `sync` starts its passes
 * directly. Copies of an engine share one `State`, and running tasks hold it too, so it outlives
 * the engine object that started them.
 */
#include "app/chats/layout/layout_sync_engine.h"

#include "app/chats/layout/layout_merge.h"
#include "app/core/crash_log.h"
#include "app/server/api_failure.h"

namespace kiveta {

using Json = nlohmann::ordered_json;

struct LayoutSyncEngine::State
{
    LayoutTransport transport;
    LayoutBaseStore baseStore;
    IslandStore islands;
    PinnedMutedStore pinnedMuted;
    LayoutPeers peers;
    // Layout from an archive, standing in for the server's copy while the server has none.
    std::optional<ChatLayout> seed;
    // Version last fetched, uploaded or found in the stored base; empty until one of these is
    // known.
    std::optional<qint64> lastVersion;
    // The loop that later `run` calls join; null when none is under way.
    std::shared_ptr<SharedResult<bool>> running;
    // Set by a call that joined a running loop: its change may have come after the loop read the
    // stores, so one more round is due.
    bool rerun = false;
    QSet<QString> reported;
};

// The local layout with what could be read of it: a part that could not be read is empty.
struct LayoutSyncEngine::Local
{
    ChatLayout layout;
    // A false flag means the empty part says nothing about the user's data. Uploading it as it is
    // would look to other devices like a removal of everything in it.
    bool islands = true;
    bool pinnedMuted = true;
    bool drafts = true;
    bool hidden = true;
    bool trusted = true;
    bool names = true;
};

namespace {

// A part another store keeps; one that is not bound counts as unreadable: it is never touched.
QCoro::Task<std::optional<Json>> loadPart(LayoutPart part)
{
    // The part is taken by value so that its callback, which holds the captures of the task
    // awaited here, lives in this coroutine's frame until the task ends.
    if (!part)
        co_return std::nullopt;
    std::optional<Json> value = co_await part.load();
    co_return value;
}

} // namespace

LayoutSyncEngine::LayoutSyncEngine(LayoutTransport transport, LayoutBaseStore baseStore,
                                   IslandStore islands, PinnedMutedStore pinnedMuted,
                                   LayoutPeers peers)
    : m_state(std::make_shared<State>(State{std::move(transport),
                                            std::move(baseStore),
                                            std::move(islands),
                                            pinnedMuted,
                                            std::move(peers),
                                            std::nullopt,
                                            std::nullopt,
                                            nullptr,
                                            false,
                                            {}}))
{}

void LayoutSyncEngine::seedFromArchive(const QByteArray &bytes) const
{
    // Bytes that do not decode clear an earlier seed. Nothing is written to the stores here; the
    // seed waits for a pass that finds no blob.
    m_state->seed = decodeLayoutBlob(bytes);
}

std::optional<qint64> LayoutSyncEngine::lastVersion() const
{
    return m_state->lastVersion;
}

bool LayoutSyncEngine::isNewVersion(qint64 version) const
{
    // Any difference counts, not just a higher number, and with no known version every
    // announcement is new. After 7 was stored here, 7 is ignored while 6 and 8 both start a merge.
    return !m_state->lastVersion || *m_state->lastVersion != version;
}

QCoro::Task<void> LayoutSyncEngine::reportSkipped(std::shared_ptr<State> state, QStringList skipped)
{
    // Once each: the same blob is read on every pass of every device until one rewrites it.
    for (const QString &text : skipped) {
        if (state->reported.contains(text))
            continue;
        // Marked before the wait below, so another pass that runs meanwhile does not report the
        // same text.
        state->reported.insert(text);
        co_await CrashLog().reportError(QStringLiteral("раскладка с сервера, пропущено: ") + text,
                                        CrashSource::optional);
    }
}

// Gathers all parts into one layout in the same decoded form the remote has, so that the two can
// be compared. Unreadable parts become empty objects and are told apart by the flags alone.
QCoro::Task<LayoutSyncEngine::Local> LayoutSyncEngine::readLocal(std::shared_ptr<State> state)
{
    Local local;
    const StoredIslands islands = state->islands.read();
    const StoredPinnedMuted pinned = state->pinnedMuted.read();
    local.islands = islands.readable;
    local.pinnedMuted = pinned.readable();
    Json json = Json::object();
    json["islands"] = islands.layout.toJson();
    const std::optional<Json> hidden = co_await loadPart(state->peers.hidden);
    const std::optional<Json> trusted = co_await loadPart(state->peers.trusted);
    const std::optional<Json> names = co_await loadPart(state->peers.names);
    local.hidden = hidden.has_value();
    local.trusted = trusted.has_value();
    local.names = names.has_value();
    json["hidden"] = hidden.value_or(Json::object());
    json["trusted"] = trusted.value_or(Json::object());
    json["names"] = names.value_or(Json::object());
    local.layout = ChatLayout::fromJson(json);
    // The collapsed flags are this device's: the layout keeps them as the store has them.
    local.layout.islands = islands.layout;
    local.layout.pinnedMuted = pinned.record;
    std::optional<JsonMap> drafts;
    // Without a bound drafts part the flag stays false, and this is what lets `pass` call
    // `replaceAll` after checking only the flag.
    if (state->peers.drafts)
        drafts = co_await state->peers.drafts.load();
    local.drafts = drafts.has_value();
    local.layout.drafts = drafts.value_or(JsonMap());
    co_return local;
}

QCoro::Task<ChatLayout> LayoutSyncEngine::localLayout() const
{
    const Local local = co_await readLocal(m_state);
    co_return local.layout;
}

// Hands the remote parts to the stores that have merge rules of their own; islands, pins and
// drafts are handled in `pass`. `remote` and `before` are references, so the caller must keep them
// alive until this task ends.
QCoro::Task<bool> LayoutSyncEngine::applyRemote(std::shared_ptr<State> state,
                                                const ChatLayout &remote, const Local &before)
{
    bool changed = false;
    // Trusted identities first: the names and hidden chats of the same people follow them.
    const std::pair<LayoutPart *, std::pair<bool, Json>> parts[] = {
        {&state->peers.trusted, {before.trusted, remote.trustedJson()}},
        {&state->peers.names, {before.names, remote.names}},
        {&state->peers.hidden, {before.hidden, remote.hiddenJson()}},
    };
    for (const auto &[part, input] : parts) {
        // Covers both an unreadable store and an unbound part, whose callback would be empty.
        if (!input.first)
            continue;
        Json value = input.second;
        // Awaited on its own line: written as `changed || co_await ...`, it would skip the
        // remaining parts after the first change.
        const bool partChanged = co_await part->takeRemote(std::move(value));
        changed = changed || partChanged;
    }
    co_return changed;
}

QCoro::Task<bool> LayoutSyncEngine::sync() const
{
    return syncNow(m_state);
}

// Repeats only after a stale upload, and at most `kPasses` times. If the last one is stale too,
// the changes are not lost: the saved base still differs from them, and a later sync uploads them.
QCoro::Task<bool> LayoutSyncEngine::syncNow(std::shared_ptr<State> state)
{
    bool changed = false;
    for (int passes = 0; passes < kPasses; ++passes) {
        const PassOutcome outcome = co_await pass(state);
        changed = changed || outcome.changed;
        if (!outcome.again)
            break;
    }
    co_return changed;
}

// The order matters: read the local state, take the remote in, read again, save the agreed base,
// then upload. Each early return before the merges leaves the stores and the server as they were.
QCoro::Task<LayoutSyncEngine::PassOutcome> LayoutSyncEngine::pass(std::shared_ptr<State> state)
{
    PassOutcome outcome;
    const std::optional<RemoteLayout> remote = co_await state->transport.fetchLayout();
    if (!remote)
        co_return outcome;
    StoredLayoutBase stored = co_await state->baseStore.load();
    // Without the key the base cannot be told from no base: merging against none would bring
    // back what other devices removed.
    if (stored.keyUnavailable)
        co_return outcome;
    // Taken from the base only when nothing is known yet, so an older stored version cannot
    // replace one learned in this session.
    if (!state->lastVersion && stored.base)
        state->lastVersion = stored.base->version;

    std::optional<LayoutBase> base = std::move(stored.base);
    ChatLayout remoteLayout;
    // With no blob on the server an old base is meaningless: merging an empty remote against it
    // would read as if everything had been removed elsewhere. Dropping it makes this a first sync,
    // where both sides are joined.
    if (!remote->blob) {
        remoteLayout = state->seed.value_or(ChatLayout());
        base.reset();
    } else {
        QStringList skipped;
        std::optional<ChatLayout> decoded = decodeLayoutBlob(*remote->blob, &skipped);
        co_await reportSkipped(state, skipped);
        // Stop on a blob that cannot be decoded; going on would treat it as empty and could upload
        // over it.
        if (!decoded)
            co_return outcome;
        remoteLayout = std::move(*decoded);
        state->seed.reset();
    }
    const bool firstSync = !base;
    const ChatLayout baseLayout = base ? base->layout : ChatLayout();
    const IslandAliases storedAliases = base ? base->aliases : IslandAliases();

    // Taken before the remote parts are applied, since only this state shows what was changed
    // here. Once they are mixed in, a local addition and a remote one look alike.
    const Local before = co_await readLocal(state);
    const bool remoteTaken = co_await applyRemote(state, remoteLayout, before);
    outcome.changed = remoteTaken;

    // Remote drafts are adopted only on a first sync and only by a device that was read and has
    // none, so text being written here is not replaced.
    if (firstSync && before.drafts && before.layout.drafts.isEmpty() &&
        !remoteLayout.drafts.isEmpty()) {
        JsonMap drafts = remoteLayout.drafts;
        co_await state->peers.drafts.replaceAll(std::move(drafts));
        outcome.changed = true;
    }

    // The merges run inside the stores' chains, on what the stores hold at that moment.
    auto islandMerge = std::make_shared<std::optional<IslandMergeResult>>();
    auto islandsWritten = std::make_shared<bool>(false);
    IslandStore::Edit mergeIslands =
        [islandMerge, islandsWritten, storedAliases, baseLayout, firstSync,
         remoteLayout](const IslandLayout &local) -> std::optional<IslandLayout> {
        *islandMerge = mergeIslandLayouts(storedAliases, baseLayout.islands, firstSync, local,
                                          remoteLayout.islands);
        const IslandLayout &merged = (*islandMerge)->merged;
        // Giving nothing back skips the write when the merge changed nothing. The dumps are
        // compared, so a new order of islands counts as a change.
        if (merged.toJson().dump() == local.toJson().dump())
            return std::nullopt;
        *islandsWritten = true;
        return merged;
    };
    const std::optional<IslandLayout> islandsNow =
        co_await state->islands.edit(mergeIslands, false);
    // Both are needed: the store gave back a layout, and the merge really ran. Otherwise the pass
    // keeps the server's islands in the upload and the old ones in the base.
    const bool islandsMerged = islandsNow && islandMerge->has_value();
    outcome.changed = outcome.changed || *islandsWritten;

    auto pinnedMerge = std::make_shared<std::optional<PinnedMutedMergeResult>>();
    auto pinnedWritten = std::make_shared<bool>(false);
    PinnedMutedStore::Edit mergePinned =
        [pinnedMerge, pinnedWritten, baseLayout,
         remoteLayout](const PinnedMuted &local) -> std::optional<PinnedMuted> {
        *pinnedMerge = mergePinnedMuted(baseLayout.pinnedMuted, local, remoteLayout.pinnedMuted);
        const PinnedMuted &merged = (*pinnedMerge)->merged;
        // Membership alone is compared, so pins that differ only in order cause no write.
        if (merged.pinned.sameMembers(local.pinned) && merged.muted.sameMembers(local.muted))
            return std::nullopt;
        *pinnedWritten = true;
        return merged;
    };
    const std::optional<PinnedMuted> pinnedNow =
        co_await state->pinnedMuted.edit(mergePinned, false);
    const bool pinnedMerged = pinnedNow && pinnedMerge->has_value();
    outcome.changed = outcome.changed || *pinnedWritten;

    // Read again because the stores now hold the merged parts, and perhaps edits made while the
    // pass was waiting.
    const Local after = co_await readLocal(state);

    // What goes up: the local layout, with the server's copy of every part that was not read.
    ChatLayout upload = after.layout;
    if (!islandsMerged)
        upload.islands = remoteLayout.islands;
    if (!pinnedMerged)
        upload.pinnedMuted = remoteLayout.pinnedMuted;
    if (!after.drafts)
        upload.drafts = remoteLayout.drafts;

    ChatLayout newBase;
    newBase.islands = islandsMerged ? (**islandMerge).newBase : baseLayout.islands;
    newBase.pinnedMuted = pinnedMerged ? (**pinnedMerge).newBase : baseLayout.pinnedMuted;
    // A part waits for upload when it was changed here since the base and the result still differs
    // from the server. Hidden {c1:5} over an empty base and an empty remote is pending. If the
    // remote alone brings c2, the earlier local state equals the base and nothing is pending; if
    // both sides made the same change, the second comparison fails.
    const auto pendingPart = [](bool read, const Json &beforeValue, const Json &baseValue,
                                const Json &afterValue, const Json &remoteValue) {
        return read && !canonicalEqual(beforeValue, baseValue) &&
               !canonicalEqual(afterValue, remoteValue);
    };
    const bool hiddenPending =
        pendingPart(after.hidden, before.layout.hiddenJson(), baseLayout.hiddenJson(),
                    after.layout.hiddenJson(), remoteLayout.hiddenJson());
    const bool trustedPending =
        pendingPart(after.trusted, before.layout.trustedJson(), baseLayout.trustedJson(),
                    after.layout.trustedJson(), remoteLayout.trustedJson());
    const bool namesPending = pendingPart(after.names, before.layout.names, baseLayout.names,
                                          after.layout.names, remoteLayout.names);
    if (!after.hidden)
        upload.hidden = remoteLayout.hidden;
    if (!after.trusted)
        upload.trusted = remoteLayout.trusted;
    if (!after.names)
        upload.names = remoteLayout.names;
    // A pending part keeps its old base. Moving the base on to the local value would hide the
    // change from the next pass if this upload does not go through.
    newBase.hidden = hiddenPending || !after.hidden ? baseLayout.hidden : after.layout.hidden;
    newBase.trusted = trustedPending || !after.trusted ? baseLayout.trusted : after.layout.trusted;
    newBase.names = namesPending || !after.names ? baseLayout.names : after.layout.names;

    const IslandAliases keptAliases = islandsMerged ? (**islandMerge).keptAliases : storedAliases;
    state->lastVersion = remote->version;
    LayoutBase agreed{remote->version, newBase, keptAliases};
    // Saved before the upload, so a failure in between loses nothing. With 7 fetched and 8 stored,
    // the base is first written for 7 with local changes still open, then for 8 with them agreed.
    co_await state->baseStore.save(std::move(agreed));

    // Kept aliases count as pending because the server still uses the other device's island ids
    // and needs a layout with the local ones.
    const bool pending = firstSync || !keptAliases.isEmpty() ||
                         (islandsMerged && (**islandMerge).pending) ||
                         (pinnedMerged && (**pinnedMerge).pending) || hiddenPending ||
                         trustedPending || namesPending;
    // Drafts are left out, so a change in drafts alone causes no upload; they travel with the next
    // one that has another reason.
    const bool differs = !remote->blob || !canonicalEqual(upload.withoutDrafts().toJson(),
                                                          remoteLayout.withoutDrafts().toJson());
    // Both conditions must hold: a mere difference with no change made here is not sent, and a
    // pending first sync that already matches the server needs no upload.
    if (!pending || !differs)
        co_return outcome;

    // The uploaded layout carries this device's drafts.
    const LayoutPutResult put =
        co_await state->transport.putLayout(encodeLayoutBlob(upload), remote->version);
    if (put.kind == LayoutPutResult::Kind::stored) {
        state->seed.reset();
        state->lastVersion = put.version;
        // The server now holds the local island ids, so no aliases are kept, and the whole upload
        // except the drafts is the agreed state.
        LayoutBase uploaded{put.version, upload.withoutDrafts(), {}};
        co_await state->baseStore.save(std::move(uploaded));
    }
    outcome.again = put.kind == LayoutPutResult::Kind::stale;
    co_return outcome;
}

// Repeats the sync while calls have joined, then clears the shared fields on success and failure
// alike. Without that, later calls would join a finished run and get its old result.
QCoro::Task<bool> LayoutSyncEngine::runLoop(std::shared_ptr<State> state)
{
    bool changed = false;
    std::exception_ptr failure;
    try {
        do {
            // Cleared before the sync, not after, so a request that arrives during it survives to
            // the loop's check.
            state->rerun = false;
            const bool synced = co_await syncNow(state);
            changed = changed || synced;
        } while (state->rerun);
    } catch (...) {
        failure = std::current_exception();
    }
    state->running.reset();
    // After a failure a requested round is dropped too; the calls that joined wait on this same
    // run and its outcome.
    state->rerun = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return changed;
}

// Either starts the loop or joins the one under way. A joining call asks for another round and
// waits for the whole loop, so its answer also covers changes made just before the call.
QCoro::Task<bool> LayoutSyncEngine::run() const
{
    const std::shared_ptr<State> state = m_state;
    std::shared_ptr<SharedResult<bool>> running = state->running;
    if (running) {
        state->rerun = true;
    } else {
        running = SharedResult<bool>::start(runLoop(state));
        // A run that ended at once (nothing to fetch) has cleared nothing yet.
        if (!running->done())
            state->running = running;
    }
    const bool changed = co_await running->wait();
    co_return changed;
}

QCoro::Task<std::optional<bool>> LayoutSyncEngine::mergeLayout() const
{
    // The step holds a copy of the engine, and with it the shared state, so it does not depend on
    // this object staying alive.
    const LayoutSyncEngine engine = *this;
    std::function<QCoro::Task<bool>()> step = [engine]() { return engine.run(); };
    const std::optional<bool> changed =
        co_await runOptionalCall<bool>(QStringLiteral("слияние раскладки"), std::move(step));
    co_return changed;
}

} // namespace kiveta
