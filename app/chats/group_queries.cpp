/*
 * Answers questions about a group record from its members and flags, without changing or storing
 * anything. Finding the peer is the base: the title, the avatar and the check for a missing peer
 * all build on it, and names of people pass through one alias lookup.
 */
#include "app/chats/group_queries.h"

#include "app/core/app_exceptions.h"

namespace kiveta {

GroupRecord withName(GroupRecord group, QString name)
{
    group.name = std::move(name);
    return group;
}

QString shownNameOf(const AliasOf &aliasOf, const MemberRecord &member)
{
    // An empty function is allowed and means no aliases; calling it would throw.
    if (aliasOf) {
        if (std::optional<QString> alias = aliasOf(member.userId))
            return *alias;
    }
    return member.displayName;
}

std::optional<MemberRecord> peerOf(const GroupRecord &group, const QString &ownDeviceId)
{
    const auto own = std::find_if(group.members.cbegin(), group.members.cend(),
                                  [&](const MemberRecord &m) { return m.deviceId == ownDeviceId; });
    for (const MemberRecord &member : group.members) {
        // Comparing users skips the account's other devices: with "my-phone" and "my-pc" of one
        // user, neither is a peer. Without this device in the list its user is unknown, so just
        // the device id can be compared.
        const bool other = own != group.members.cend() ? member.userId != own->userId
                                                       : member.deviceId != ownDeviceId;
        if (other)
            return member;
    }
    return std::nullopt;
}

bool isPeerGone(const GroupRecord &group, const QString &ownDeviceId)
{
    // An empty member list says nothing about the peer, so it does not count as gone.
    return group.isDirect && !group.members.isEmpty() && !peerOf(group, ownDeviceId);
}

QString displayTitle(const GroupRecord &group, const QString &ownDeviceId, const AliasOf &aliasOf)
{
    // A name that is set but empty is still returned as the title.
    if (group.name)
        return *group.name;
    if (group.isSolo)
        return kNotesChatTitle;
    if (const std::optional<MemberRecord> peer = peerOf(group, ownDeviceId))
        return shownNameOf(aliasOf, *peer);
    if (isPeerGone(group, ownDeviceId))
        return QStringLiteral("Собеседник недоступен");
    return QStringLiteral("Без названия");
}

std::optional<QString> avatarUrlFor(const GroupRecord &group, const QString &ownDeviceId)
{
    if (group.isDirect) {
        if (const std::optional<MemberRecord> peer = peerOf(group, ownDeviceId);
            peer && peer->avatarUrl)
            return peer->avatarUrl;
    }
    return group.avatarUrl;
}

QString memberName(const GroupRecord &group, const QString &deviceId, const AliasOf &aliasOf)
{
    for (const MemberRecord &member : group.members) {
        if (member.deviceId == deviceId)
            return shownNameOf(aliasOf, member);
    }
    return QStringLiteral("Бывший участник");
}

QString soloTitleOf(const IslandLayout &layout, const QString &chatId)
{
    if (const SoloChatEntry *entry = layout.soloChats.find(chatId))
        return entry->title;
    return kNotesChatTitle;
}

} // namespace kiveta
