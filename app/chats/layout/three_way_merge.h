#pragma once
// The three-way merge of one map: the remote state, the local one and the base last agreed
// with the server. A key the local side did not change since the base takes the remote value
// (a removal included); a key it changed keeps the local value. The new base takes the remote
// value where both sides agree or the local side is unchanged, and keeps the old base value
// where a local change has not reached the remote yet, which makes the merge pending.

#include "app/chats/islands/ordered_map.h"

#include <QSet>

namespace kiveta {

template<typename V>
struct MergeResult
{
    OrderedMap<V> merged;
    OrderedMap<V> newBase;
    bool pending = false; // local changes the remote does not have yet
};

// Both results list the remote keys in the remote order, then the local ones, then the base's.
template<typename V, typename Equal>
MergeResult<V> mergeThreeWay(const OrderedMap<V> &remote, const OrderedMap<V> &local,
                             const OrderedMap<V> &base, Equal equal)
{
    MergeResult<V> result;
    const auto same = [&equal](const V *a, const V *b) {
        return (!a && !b) || (a && b && equal(*a, *b));
    };
    const auto visit = [&](const QString &key) {
        const V *r = remote.find(key);
        const V *l = local.find(key);
        const V *b = base.find(key);
        const bool localUnchanged = same(l, b);
        const bool agrees = same(l, r);
        if (const V *merged = localUnchanged ? r : l)
            result.merged.insert(key, *merged);
        if (const V *next = localUnchanged || agrees ? r : b)
            result.newBase.insert(key, *next);
        result.pending = result.pending || (!localUnchanged && !agrees);
    };
    for (const auto &entry : remote)
        visit(entry.first);
    for (const auto &entry : local)
        if (!remote.contains(entry.first))
            visit(entry.first);
    for (const auto &entry : base)
        if (!remote.contains(entry.first) && !local.contains(entry.first))
            visit(entry.first);
    return result;
}

} // namespace kiveta
