#pragma once
// The merge rules of the synced layout's islands and of the pinned and muted chats. Islands are
// matched by id, except that every solo island matches every other one; islands that two
// devices created under the same title before their first sync are paired through aliases
// (remote id to local id) that stay in the base until the remote uses the local ids. Collapsed
// flags never travel: each device keeps its own.

#include "app/chats/islands/island_layout.h"
#include "app/chats/islands/pinned_muted.h"

namespace kiveta {

using IslandAliases = OrderedMap<QString>;

struct IslandMergeResult
{
    IslandLayout merged;
    IslandLayout newBase;
    bool pending = false;
    IslandAliases keptAliases;
};

struct PinnedMutedMergeResult
{
    PinnedMuted merged;
    PinnedMuted newBase;
    bool pending = false;
};

PinnedMutedMergeResult mergePinnedMuted(const PinnedMuted &base, const PinnedMuted &local,
                                        const PinnedMuted &remote);

// For the first sync only: remote user islands unknown here paired with local ones unknown
// there by equal title (the last local island of a title wins).
IslandAliases pairIslandsByTitle(const IslandLayout &local, const IslandLayout &remote);
// Aliases whose target is already an island of the layout are left out.
IslandLayout applyIslandAliases(const IslandLayout &layout, const IslandAliases &aliases);

IslandMergeResult mergeIslandLayouts(const IslandAliases &aliases, const IslandLayout &base,
                                     bool firstSync, const IslandLayout &local,
                                     const IslandLayout &remote);

} // namespace kiveta
