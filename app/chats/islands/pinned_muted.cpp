/*
 * Keeps a list for order and a hash set for lookup in step: an id enters or leaves both within one
 * call, so size and order come from the list and membership from the set.
 */
#include "app/chats/islands/pinned_muted.h"

namespace kiveta {

ChatIdSet::ChatIdSet(const QStringList &ids)
{
    for (const QString &id : ids)
        add(id);
}

bool ChatIdSet::add(const QString &id)
{
    if (m_members.contains(id))
        return false;
    m_members.insert(id);
    m_order.append(id);
    return true;
}

bool ChatIdSet::remove(const QString &id)
{
    if (!m_members.remove(id))
        return false;
    m_order.removeOne(id);
    return true;
}

qsizetype ChatIdSet::removeAll(const QSet<QString> &ids)
{
    // The count comes from the ordered list, so ids that were not members add nothing to it.
    const qsizetype removed =
        m_order.removeIf([&ids](const QString &id) { return ids.contains(id); });
    for (const QString &id : ids)
        m_members.remove(id);
    return removed;
}

} // namespace kiveta
