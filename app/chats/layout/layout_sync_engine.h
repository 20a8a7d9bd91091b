#pragma once
// Brings the account's local layout stores and the server's copy of the layout into agreement:
// takes over what other devices changed, keeps the local changes the server has not seen,
// records the agreed state as the new base and uploads the local layout while local changes
// remain. A write based on an old server version is refused as stale and merged again, up to
// three passes a sync.
//
// The islands and the pinned and muted chats are merged here, inside their stores' write
// chains and without telling the edit notifier. The hidden chats, trusted identities, contact
// names and drafts belong to other stores, reached through LayoutPeers. A part whose stored
// value cannot be read takes no part in a run: it is neither written nor merged, its base is
// kept, and the server's copy of it is uploaded unchanged, so an unreadable store never reads
// as "everything deleted" on any device.

#include "app/chats/islands/island_store.h"
#include "app/chats/islands/pinned_muted_store.h"
#include "app/chats/layout/chat_layout.h"
#include "app/chats/layout/layout_base_store.h"
#include "app/chats/layout/layout_transport.h"
#include "app/core/shared_result.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

// One part of the layout kept by another store, in its layout JSON form.
struct LayoutPart
{
    // None when the stored value cannot be read.
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>()> load;
    // Takes over what the remote part holds by the part's own rules; gives whether what the
    // home state shows changed.
    std::function<QCoro::Task<bool>(nlohmann::ordered_json remote)> takeRemote;

    explicit operator bool() const { return load && takeRemote; }
};

struct LayoutDraftsPart
{
    // None when the stored value cannot be read.
    std::function<QCoro::Task<std::optional<JsonMap>>()> load;
    std::function<QCoro::Task<void>(JsonMap drafts)> replaceAll;

    explicit operator bool() const { return load && replaceAll; }
};

// The stores of the account that the home state binds; a part not given travels as the server
// holds it.
struct LayoutPeers
{
    // The read cursors follow the hidden chats: the part raises them itself.
    LayoutPart hidden;
    LayoutPart trusted;
    LayoutPart names;
    LayoutDraftsPart drafts;
};

class LayoutSyncEngine
{
public:
    static constexpr int kPasses = 3;

    LayoutSyncEngine(LayoutTransport transport, LayoutBaseStore baseStore, IslandStore islands,
                     PinnedMutedStore pinnedMuted, LayoutPeers peers = {});

    // Single flight: asked for during a run, the run syncs once more. True when a sync changed
    // local state.
    QCoro::Task<bool> run() const;
    // The home state's step: run() with server refusals logged under "слияние раскладки" and
    // given as none; other failures pass on.
    QCoro::Task<std::optional<bool>> mergeLayout() const;
    // One sync of up to three passes.
    QCoro::Task<bool> sync() const;

    // A layout entry found by the archive restore, used while the server holds none.
    void seedFromArchive(const QByteArray &bytes) const;
    // The server version of the last base saved (or of the stored base).
    std::optional<qint64> lastVersion() const;
    // Whether another device's announced version calls for a merge.
    bool isNewVersion(qint64 version) const;

    // The layout as the local stores hold it.
    QCoro::Task<ChatLayout> localLayout() const;

private:
    struct State;
    struct Local;
    struct PassOutcome
    {
        bool changed = false;
        bool again = false; // the upload was stale
    };

    static QCoro::Task<Local> readLocal(std::shared_ptr<State> state);
    static QCoro::Task<bool> applyRemote(std::shared_ptr<State> state, const ChatLayout &remote,
                                         const Local &before);
    static QCoro::Task<bool> runLoop(std::shared_ptr<State> state);
    static QCoro::Task<bool> syncNow(std::shared_ptr<State> state);
    static QCoro::Task<PassOutcome> pass(std::shared_ptr<State> state);
    static QCoro::Task<void> reportSkipped(std::shared_ptr<State> state, QStringList skipped);

    // Shared with the runs in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta
