#pragma once
// The pinned and the muted chats of this device: two sets of chat ids that keep the order in
// which ids were added, which is the order they are stored and synced in.

#include <QSet>
#include <QString>
#include <QStringList>

namespace kiveta {

class ChatIdSet
{
public:
    ChatIdSet() = default;
    // Repeated ids are kept once, at their first place.
    explicit ChatIdSet(const QStringList &ids);

    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    bool contains(const QString &id) const { return m_members.contains(id); }
    const QStringList &ids() const { return m_order; }
    // False when the id was there already.
    bool add(const QString &id);
    bool remove(const QString &id);
    // Gives the number of ids removed.
    qsizetype removeAll(const QSet<QString> &ids);

    // The same members, whatever their order.
    bool sameMembers(const ChatIdSet &other) const { return m_members == other.m_members; }
    bool operator==(const ChatIdSet &other) const { return m_order == other.m_order; }

private:
    QStringList m_order;
    QSet<QString> m_members;
};

struct PinnedMuted
{
    static constexpr qsizetype kPinLimit = 5;

    ChatIdSet pinned;
    ChatIdSet muted;

    bool isPinned(const QString &chatId) const { return pinned.contains(chatId); }
    bool isMuted(const QString &chatId) const { return muted.contains(chatId); }
    // Unpinning is always possible; a new pin only below the limit (a merge may leave more).
    bool canPin(const QString &chatId) const
    {
        return isPinned(chatId) || pinned.size() < kPinLimit;
    }
    bool operator==(const PinnedMuted &) const = default;
};

} // namespace kiveta
