/*
 * Brings islands, their chats and the pinned and muted chats into ordered maps and runs the same
 * three-way merge over each. For islands the remote side is first renamed to local ids through the
 * aliases, so that both sides meet under the same keys; solo islands share one fixed key instead.
 * The merged maps then become layouts again, with ids and collapsed flags taken from the local
 * islands. Besides the merged value, each result carries the base for the next merge and whether
 * some part is pending.
 */
#include "app/chats/layout/layout_merge.h"

#include "app/chats/layout/three_way_merge.h"

#include <QSet>

namespace kiveta {

namespace {

// The value is always true: only the presence of a key and its place say anything.
OrderedMap<bool> asMap(const ChatIdSet &set)
{
    OrderedMap<bool> map;
    for (const QString &id : set.ids())
        map.insert(id, true);
    return map;
}

ChatIdSet asSet(const OrderedMap<bool> &map)
{
    return ChatIdSet(map.keys());
}

// The leading NUL character keeps this key apart from ordinary island ids, which share the map
// with it.
const QString &soloKey()
{
    static const QString key = QChar(u'\0') + QStringLiteral("solo");
    return key;
}

QString mergeKey(const Island &island)
{
    return island.solo ? soloKey() : island.id;
}

// Solo islands of one layout would share a single entry here.
OrderedMap<Island> byMergeKey(const IslandLayout &layout)
{
    OrderedMap<Island> map;
    for (const Island &island : layout.islands)
        map.insert(mergeKey(island), island);
    return map;
}

QSet<QString> idsOf(const IslandLayout &layout)
{
    QSet<QString> ids;
    for (const Island &island : layout.islands)
        ids.insert(island.id);
    return ids;
}

// The merged islands take the local id and collapsed flag of the island they match here.
QList<Island> islandList(const OrderedMap<Island> &merged, const OrderedMap<Island> &local)
{
    QList<Island> islands;
    islands.reserve(merged.size());
    for (const auto &[key, island] : merged) {
        Island placed = island;
        // Looked up by merge key, not by id: a remote solo island "r9" finds the local solo island
        // "s1" and takes over its id.
        const Island *here = local.find(key);
        placed.id = here ? here->id : island.id;
        // An island this device does not have yet starts out expanded.
        placed.collapsed = here && here->collapsed;
        islands.append(std::move(placed));
    }
    return islands;
}

} // namespace

PinnedMutedMergeResult mergePinnedMuted(const PinnedMuted &base, const PinnedMuted &local,
                                        const PinnedMuted &remote)
{
    // The values cannot differ, so a chat that is on both sides is never a conflict.
    const auto identical = [](bool, bool) { return true; };
    // The merge takes remote, local, base, the reverse of this function's own order. Both sides
    // have the same type, so the compiler would not notice a swap.
    const MergeResult<bool> pinned =
        mergeThreeWay(asMap(remote.pinned), asMap(local.pinned), asMap(base.pinned), identical);
    const MergeResult<bool> muted =
        mergeThreeWay(asMap(remote.muted), asMap(local.muted), asMap(base.muted), identical);
    return {PinnedMuted{asSet(pinned.merged), asSet(muted.merged)},
            PinnedMuted{asSet(pinned.newBase), asSet(muted.newBase)},
            pinned.pending || muted.pending};
}

// Maps remote id to local id: local i1 and remote r1, both titled "Work" and unknown to the other
// side, give r1 to i1. Titles must be equal to the letter.
IslandAliases pairIslandsByTitle(const IslandLayout &local, const IslandLayout &remote)
{
    const QSet<QString> remoteIds = idsOf(remote);
    const QSet<QString> localIds = idsOf(local);
    QHash<QString, QString> byTitle;
    for (const Island &island : local.islands)
        if (!island.solo && !remoteIds.contains(island.id))
            byTitle.insert(island.title, island.id);
    IslandAliases aliases;
    for (const Island &island : remote.islands) {
        // Solo islands need no alias, as they already meet under the solo key, and islands with a
        // shared id match by it.
        if (island.solo || localIds.contains(island.id))
            continue;
        const auto match = byTitle.constFind(island.title);
        if (match != byTitle.cend())
            aliases.insert(island.id, *match);
    }
    return aliases;
}

IslandLayout applyIslandAliases(const IslandLayout &layout, const IslandAliases &aliases)
{
    const QSet<QString> ids = idsOf(layout);
    // An alias whose target is already in the layout would give two islands the same id, so it is
    // not applied.
    IslandAliases active;
    for (const auto &[from, to] : aliases)
        if (!ids.contains(to))
            active.insert(from, to);
    if (active.isEmpty())
        return layout;
    IslandLayout renamed = layout;
    for (Island &island : renamed.islands) {
        if (const QString *target = active.find(island.id)) {
            island.id = *target;
            // Makes mergeKey use the new id; a solo island would go on matching under the solo
            // key.
            island.solo = false;
        }
    }
    // Built anew from the untouched layout, so the chats keep their order and follow their island:
    // with r1 to i1, a chat placed in r1 ends up in i1.
    renamed.chats = {};
    for (const auto &[chatId, islandId] : layout.chats) {
        const QString *target = active.find(islandId);
        renamed.chats.insert(chatId, target ? *target : islandId);
    }
    return renamed;
}

IslandMergeResult mergeIslandLayouts(const IslandAliases &stored, const IslandLayout &base,
                                     bool firstSync, const IslandLayout &local,
                                     const IslandLayout &remote)
{
    IslandAliases aliases = stored;
    // Titles are compared on the first sync only; later ones rely on the stored aliases, so
    // islands that merely come to share a title stay separate.
    if (firstSync)
        for (const auto &[from, to] : pairIslandsByTitle(local, remote))
            aliases.insert(from, to);
    // Only the remote side needs renaming: the base was made from a renamed remote and already
    // uses local ids.
    const IslandLayout renamed = applyIslandAliases(remote, aliases);

    const OrderedMap<Island> localIslands = byMergeKey(local);
    // Leaves out the id, which can differ between matching solo islands, and the collapsed flag,
    // so folding an island here is no change to sync.
    const auto sameIsland = [](const Island &a, const Island &b) {
        return a.title == b.title && a.emoji == b.emoji && a.solo == b.solo;
    };
    const MergeResult<Island> islands =
        mergeThreeWay(byMergeKey(renamed), localIslands, byMergeKey(base), sameIsland);
    const MergeResult<QString> chats =
        mergeThreeWay(renamed.chats, local.chats, base.chats, std::equal_to<QString>());
    const MergeResult<SoloChatEntry> soloChats = mergeThreeWay(
        renamed.soloChats, local.soloChats, base.soloChats, std::equal_to<SoloChatEntry>());

    IslandMergeResult result;
    result.merged =
        IslandLayout{islandList(islands.merged, localIslands), chats.merged, soloChats.merged};
    result.newBase =
        IslandLayout{islandList(islands.newBase, localIslands), chats.newBase, soloChats.newBase};
    // One pending part is enough to make the whole result pending.
    result.pending = islands.pending || chats.pending || soloChats.pending;
    // Taken from the remote layout as it arrived. In the renamed one an applied r1 is already i1,
    // so its alias would be dropped while the remote still uses r1, and the next sync could not
    // match the two.
    const QSet<QString> remoteIds = idsOf(remote);
    for (const auto &[from, to] : aliases)
        if (remoteIds.contains(from))
            result.keptAliases.insert(from, to);
    return result;
}

} // namespace kiveta
