/*
 * Translates between a client's state in memory and the flat rows of the database. The writing
 * functions each turn one part of the state into rows that begin with a header, and `load` reads
 * those headers to sort all rows by group and epoch before joining them again. Secret trees, past
 * epochs, held keys and pending commits are split over separate rows, so both directions must
 * agree on how a row is named, which epoch it carries and what its position means.
 */
#include "state_rows.h"

#include "errors.h"
#include "group.h"

#include <algorithm>

namespace kiveta::mls {

namespace {

// Stands where a ratchet row has its leaf number, in the name of an epoch's node-secret row.
constexpr std::uint32_t kNoLeaf = 0xffffffff;

// The parts of an epoch's state that only a commit changes, read and written in place.
template<class State>
struct EpochCore
{
    // Points at the caller's state, const when writing, so nothing is copied to encode it and
    // decoding fills it directly. The secret tree, past epochs and held keys are left out because
    // they have rows of their own.
    State *s;
    auto fields() const
    {
        // One list serves both writing and reading, so changing its order or members changes the
        // format of stored epoch rows.
        return std::tie(s->context, s->tree, s->ownLeaf, s->member, s->signaturePrivate, s->keys,
                        s->interimTranscriptHash, s->initSecret, s->senderDataSecret,
                        s->exporterSecret, s->confirmationKey, s->membershipKey,
                        s->epochAuthenticator, s->pastExporters, s->proposals);
    }
};

// A pending commit without the state it leads to; that state is stored as an epoch row one epoch
// ahead.
struct PendingHead
{
    Bytes commit;
    Bytes welcome;
    std::uint8_t selfUpdate = 0;
    KIVETA_MLS_FIELDS(commit, welcome, selfUpdate)
};

struct GroupBody
{
    // The group's index in the client's list, needed because rows are gathered by group id.
    std::uint64_t position = 0;
    std::optional<PendingHead> pending;
    std::uint64_t lastSelfUpdateAt = 0;
    KIVETA_MLS_FIELDS(position, pending, lastSelfUpdateAt)
};

struct ClientBody
{
    std::vector<StoredKeyPackage> keyPackages;
    std::vector<Bytes> usedWelcomes;
    KIVETA_MLS_FIELDS(keyPackages, usedWelcomes)
};

// The epoch number comes from the row header and the secret tree from its own rows.
struct PastBody
{
    Bytes groupContext;
    Bytes senderDataSecret;
    Bytes signatureKeys;
    KIVETA_MLS_FIELDS(groupContext, senderDataSecret, signatureKeys)
};

struct NodesBody
{
    std::uint32_t leafCount = 0;
    std::vector<SecretTree::NodeSecret> nodes;
    KIVETA_MLS_FIELDS(leafCount, nodes)
};

struct RatchetsBody
{
    std::uint32_t position = 0; // of the sender's ratchets in the tree's list
    std::vector<SecretTree::Ratchet> ratchets;
    KIVETA_MLS_FIELDS(position, ratchets)
};

struct HeldBody
{
    std::uint64_t seq = 0;
    HeldKey held;
    KIVETA_MLS_FIELDS(seq, held)
};

// Builds the name from the header plus `extraName`, which separates rows sharing kind, group and
// epoch, such as two senders' ratchets. The plain bytes repeat the header so that `load` can place
// a row without its name. As the epoch is part of the name, a group's head gets a new name when
// its epoch moves; the row under the old name is not overwritten and has to be deleted.
template<class Body>
StateRow row(RowKind kind, const Bytes &groupId, std::uint64_t epoch, const Body &body,
             const Bytes &extraName = {})
{
    StateRow out{{kind, groupId, epoch}, {}, {}, 0};
    out.name = concat(serialize(out.header), extraName);
    out.plain = serializeAll(out.header, body);
    return out;
}

// Looks in the current epoch, then the past ones, then the pending commit's. The result points
// into `entry`, or is null if the group has no tree for that epoch.
const SecretTree *treeOf(const GroupEntry &entry, std::uint64_t epoch)
{
    const auto &s = entry.state;
    if (s.context.epoch == epoch)
        return &s.secretTree;
    for (const auto &past : s.pastEpochs)
        if (past.epoch == epoch)
            return &past.secretTree;
    if (entry.pending && entry.pending->next.context.epoch == epoch)
        return &entry.pending->next.secretTree;
    return nullptr;
}

void treeRows(const Bytes &groupId, std::uint64_t epoch, const SecretTree &tree,
              std::vector<StateRow> &out)
{
    out.push_back(row(RowKind::TreeNodes, groupId, epoch, NodesBody{tree.leafCount, tree.nodes},
                      serialize(kNoLeaf)));
    // A sender's handshake and application ratchets are made together and stay side by side.
    std::uint32_t position = 0;
    // Cuts the list into runs of equal leaf and counts runs, not ratchets: leaves 4, 4, 1, 1 give
    // position 0 for leaf 4 and 1 for leaf 1. New senders are appended, so earlier positions stay
    // put and one sender's change touches one row.
    for (auto it = tree.ratchets.begin(); it != tree.ratchets.end(); ++position) {
        const auto end = std::find_if(it, tree.ratchets.end(), [&](const SecretTree::Ratchet &r) {
            return r.leaf != it->leaf;
        });
        out.push_back(row(RowKind::Ratchets, groupId, epoch, RatchetsBody{position, {it, end}},
                          serialize(it->leaf)));
        it = end;
    }
}

// Everything that was read for one group, before it is put together.
struct GroupParts
{
    std::optional<GroupBody> head;
    // The current epoch, taken from the head row's header; it selects the entry of `epochs` that
    // becomes the live state.
    std::uint64_t epoch = 0;
    std::map<std::uint64_t, GroupState> epochs;
    std::map<std::uint64_t, PastEpoch> pasts;
    std::map<std::uint64_t, NodesBody> nodes;
    // By epoch, then by position, so walking the inner map restores the order the ratchets had in
    // the tree.
    std::map<std::uint64_t, std::map<std::uint32_t, std::vector<SecretTree::Ratchet>>> ratchets;
    std::map<std::uint64_t, HeldKey> held;

    // Moves the parts out, so it may be called once per epoch. An epoch without ratchet rows is
    // normal, as no sender has used its tree yet, but the node row must exist.
    SecretTree tree(std::uint64_t at)
    {
        auto found = nodes.find(at);
        if (found == nodes.end())
            throw MlsError("state file is damaged: a secret tree is missing");
        SecretTree out;
        out.leafCount = found->second.leafCount;
        out.nodes = std::move(found->second.nodes);
        for (auto &[position, list] : ratchets[at])
            for (auto &r : list)
                out.ratchets.push_back(std::move(r));
        return out;
    }

    // Joins an epoch's core with its secret tree, and also works only once per epoch because it
    // moves both.
    GroupState epochState(std::uint64_t at)
    {
        auto found = epochs.find(at);
        if (found == epochs.end())
            throw MlsError("state file is damaged: an epoch is missing");
        auto state = std::move(found->second);
        state.secretTree = tree(at);
        return state;
    }
};

} // namespace

bool knownValue(RowKind kind)
{
    // Relies on the enumerators being contiguous; a kind added after the last one needs this bound
    // moved.
    return kind >= RowKind::Client && kind <= RowKind::HeldKey;
}

// Uses an empty group id and epoch 0, as the row belongs to no group.
StateRow StateRows::client(const ClientState &state)
{
    return row(RowKind::Client, {}, 0, ClientBody{state.keyPackages, state.usedWelcomes});
}

StateRow StateRows::group(const GroupEntry &entry, std::uint64_t position)
{
    GroupBody body{position, std::nullopt, entry.lastSelfUpdateAt};
    if (entry.pending)
        body.pending =
            PendingHead{entry.pending->commit, entry.pending->welcome, entry.pending->selfUpdate};
    return row(RowKind::Group, entry.state.context.groupId, entry.state.context.epoch, body);
}

// `load` looks for the pending state at the current epoch plus one, so the two rows never share a
// name.
void StateRows::epochs(const GroupEntry &entry, std::vector<StateRow> &out)
{
    const auto &id = entry.state.context.groupId;
    out.push_back(row(RowKind::Epoch, id, entry.state.context.epoch,
                      EpochCore<const GroupState>{&entry.state}));
    if (entry.pending)
        out.push_back(row(RowKind::Epoch, id, entry.pending->next.context.epoch,
                          EpochCore<const GroupState>{&entry.pending->next}));
}

void StateRows::pastEpochs(const GroupEntry &entry, std::vector<StateRow> &out)
{
    for (const auto &past : entry.state.pastEpochs)
        out.push_back(row(RowKind::PastEpoch, entry.state.context.groupId, past.epoch,
                          PastBody{past.groupContext, past.senderDataSecret, past.signatureKeys}));
}

void StateRows::tree(const GroupEntry &entry, std::uint64_t epoch, std::vector<StateRow> &out)
{
    if (const auto *t = treeOf(entry, epoch))
        treeRows(entry.state.context.groupId, epoch, *t, out);
}

void StateRows::trees(const GroupEntry &entry, std::vector<StateRow> &out)
{
    const auto &id = entry.state.context.groupId;
    treeRows(id, entry.state.context.epoch, entry.state.secretTree, out);
    for (const auto &past : entry.state.pastEpochs)
        treeRows(id, past.epoch, past.secretTree, out);
    if (entry.pending)
        treeRows(id, entry.pending->next.context.epoch, entry.pending->next.secretTree, out);
}

// Separate from `held` so that a row can be named without building its contents. The list place is
// left out, so the name does not depend on it.
Bytes StateRows::heldName(const Bytes &groupId, const HeldKey &held)
{
    return serializeAll(RowHeader{RowKind::HeldKey, groupId, held.epoch}, held.mark,
                        held.messageHash);
}

StateRow StateRows::held(const Bytes &groupId, const HeldKey &held, std::uint64_t seq)
{
    StateRow out{{RowKind::HeldKey, groupId, held.epoch}, heldName(groupId, held), {}, seq};
    out.plain = serializeAll(out.header, HeldBody{seq, held});
    return out;
}

// Works in two passes because rows may arrive in any order: the first files each row under its
// group, the second assembles the groups. Parts are checked for presence only once everything has
// been read.
StateRows::Loaded StateRows::load(const std::vector<Bytes> &plains)
{
    Loaded loaded;
    std::map<Bytes, GroupParts, BytesLess> groups;
    bool sawClient = false;
    for (const auto &plain : plains) {
        Reader r(plain);
        StateRow meta;
        decode(r, meta.header);
        const auto &h = meta.header;
        // Runs for the client row too, which creates an entry under the empty id that is erased
        // after the loop.
        auto &parts = groups[h.groupId];
        switch (h.kind) {
        case RowKind::Client: {
            ClientBody body;
            decode(r, body);
            loaded.state.keyPackages = std::move(body.keyPackages);
            loaded.state.usedWelcomes = std::move(body.usedWelcomes);
            sawClient = true;
            break;
        }
        case RowKind::Group:
            decode(r, parts.head.emplace());
            parts.epoch = h.epoch;
            loaded.positions[h.groupId] = parts.head->position;
            break;
        case RowKind::Epoch: {
            GroupState state;
            EpochCore<GroupState> core{&state};
            decode(r, core);
            parts.epochs[h.epoch] = std::move(state);
            break;
        }
        case RowKind::PastEpoch: {
            PastBody body;
            decode(r, body);
            // The empty braces are the secret tree, filled in during the second pass.
            parts.pasts[h.epoch] = {h.epoch,
                                    std::move(body.groupContext),
                                    std::move(body.senderDataSecret),
                                    {},
                                    std::move(body.signatureKeys)};
            break;
        }
        case RowKind::TreeNodes:
            decode(r, parts.nodes[h.epoch]);
            break;
        case RowKind::Ratchets: {
            RatchetsBody body;
            decode(r, body);
            parts.ratchets[h.epoch][body.position] = std::move(body.ratchets);
            break;
        }
        case RowKind::HeldKey: {
            HeldBody body;
            decode(r, body);
            meta.seq = body.seq;
            parts.held[body.seq] = std::move(body.held);
            break;
        }
        }
        // Leftover bytes mean the row does not match the layout its kind promises.
        r.expectEnd();
        loaded.rows.push_back(std::move(meta));
    }
    // Has to come before the assembly, where this entry would be reported as a group without a
    // head.
    groups.erase(Bytes{});
    if (!sawClient)
        throw MlsError("state file is damaged: the client record is missing");

    std::vector<std::pair<std::uint64_t, GroupEntry>> entries;
    for (auto &[id, parts] : groups) {
        if (!parts.head)
            throw MlsError("state file is damaged: a group's head is missing");
        GroupEntry entry;
        entry.state = parts.epochState(parts.epoch);
        // The map runs in ascending order, so past epochs are rebuilt oldest first.
        for (auto &[epoch, past] : parts.pasts) {
            past.secretTree = parts.tree(epoch);
            entry.state.pastEpochs.push_back(std::move(past));
        }
        for (auto &[seq, held] : parts.held)
            entry.state.heldKeys.push_back(std::move(held));
        entry.lastSelfUpdateAt = parts.head->lastSelfUpdateAt;
        // With the head at epoch 7, the pending state is built from the epoch and tree rows of
        // epoch 8, and loading fails if either is absent.
        if (auto &p = parts.head->pending)
            entry.pending = PendingCommit{std::move(p->commit), std::move(p->welcome),
                                          p->selfUpdate, parts.epochState(parts.epoch + 1)};
        entries.emplace_back(parts.head->position, std::move(entry));
    }
    // The groups were visited in id order; sorting by stored position brings back the client's own
    // order.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[position, entry] : entries)
        loaded.state.groups.push_back(std::move(entry));
    return loaded;
}

// Clears what no row carries for a pending epoch, so that a state in memory can match the one
// `load` rebuilds.
void StateRows::normalise(ClientState &state)
{
    for (auto &g : state.groups)
        if (g.pending) {
            g.pending->next.pastEpochs.clear();
            g.pending->next.heldKeys.clear();
        }
}

} // namespace kiveta::mls
