/*
 * Converts in both directions between server groups and the chat records kept on the device, and
 * answers which known chats are hidden or closed. chatRecordOf() turns a listed group into a
 * record, and knownChatsAsGroups() turns records the server did not list back into groups. The
 * functions keep no state and work only on their arguments.
 */
#include "app/chats/known_chat_groups.h"

namespace kiveta {

ChatRecord chatRecordOf(const GroupRecord &group, const QString &ownDeviceId,
                        const AliasOf &aliasOf)
{
    ChatRecord chat;
    chat.id = group.id;
    chat.title = displayTitle(group, ownDeviceId, aliasOf);
    chat.isDirect = group.isDirect;
    chat.isSolo = group.isSolo;
    // Member names are kept for direct chats only, so a group built back from any other record has
    // no members.
    if (group.isDirect) {
        for (const MemberRecord &member : group.members)
            chat.members.insert(member.deviceId, shownNameOf(aliasOf, member));
    }
    // A chat without messages is dated by its creation.
    chat.freshAt = group.lastMessageAt ? *group.lastMessageAt : group.createdAt;
    chat.avatarUrl = avatarUrlFor(group, ownDeviceId);
    chat.mlsGroupId = group.mlsGroupId;
    return chat;
}

QList<GroupRecord> knownChatsAsGroups(const QList<ChatRecord> &known,
                                      const QList<GroupRecord> &groups, bool includeAll,
                                      const QHash<QString, QDateTime> &lastMessageTimes,
                                      const QDateTime &now)
{
    QSet<QString> listed;
    for (const GroupRecord &group : groups)
        listed.insert(group.id);
    QList<GroupRecord> shown;
    for (const ChatRecord &chat : known) {
        // Skips open chats unless includeAll is set, and skips listed ones in either case, so no
        // chat appears twice beside the server's groups.
        if ((!chat.closedAt && !includeAll) || listed.contains(chat.id))
            continue;
        GroupRecord group;
        group.id = chat.id;
        group.isDirect = chat.isDirect;
        group.isSolo = chat.isSolo;
        group.name = chat.title;
        group.avatarUrl = chat.avatarUrl;
        // A closed chat gets no MLS group id even if its record still holds one.
        if (!chat.closedAt && chat.mlsGroupId)
            group.mlsGroupId = *chat.mlsGroupId;
        for (auto member = chat.members.cbegin(); member != chat.members.cend(); ++member) {
            MemberRecord record;
            record.deviceId = member.key();
            record.displayName = member.value();
            group.members.append(std::move(record));
        }
        // Falls back from freshAt to the time of closing and then to now, so createdAt gets a
        // value even for a record without times.
        group.createdAt = chat.freshAt ? *chat.freshAt : chat.closedAt ? *chat.closedAt : now;
        if (const auto last = lastMessageTimes.constFind(chat.id); last != lastMessageTimes.cend())
            group.lastMessageAt = *last;
        else
            group.lastMessageAt = chat.freshAt;
        shown.append(std::move(group));
    }
    return shown;
}

bool isChatHidden(const QList<ChatRecord> &known, const GroupRecord &group, qint64 newMessages)
{
    const std::optional<ChatRecord> chat = findById(known, group.id);
    // With hiddenUpTo 8, a group of 7 messages and 1 new one stays hidden, as 8 >= 8; one more
    // makes 9 and shows it. A chat that is unknown or was never hidden gives false.
    return chat && chat->hiddenUpTo && *chat->hiddenUpTo >= group.messageCount + newMessages;
}

QSet<QString> closedChatIds(const QList<ChatRecord> &known)
{
    QSet<QString> closed;
    for (const ChatRecord &chat : known) {
        if (chat.closedAt)
            closed.insert(chat.id);
    }
    return closed;
}

} // namespace kiveta
