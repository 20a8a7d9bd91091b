#pragma once
// What every screen asks of a chat's group record: its title, the other party of a direct chat,
// its avatar and the name of a member, using the account's local names for people.

#include "app/chats/islands/island_layout.h"
#include "app/crypto/group_record.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kiveta {

// The local name the account gave a person (by user id), or none.
using AliasOf = std::function<std::optional<QString>(const QString &userId)>;

inline const QString kNotesChatTitle = QStringLiteral("Заметки");

GroupRecord withName(GroupRecord group, QString name);

// The alias of the member's person when one is set, else the member's own display name.
QString shownNameOf(const AliasOf &aliasOf, const MemberRecord &member);

// The other party: with this device among the members, the first member of another person;
// otherwise the first member that is not this device.
std::optional<MemberRecord> peerOf(const GroupRecord &group, const QString &ownDeviceId);
// A direct chat that lists members but none of the other person.
bool isPeerGone(const GroupRecord &group, const QString &ownDeviceId);
// The name, else "Заметки" for the notes chat, else the peer's shown name, else "Собеседник
// недоступен" when the peer is gone, else "Без названия".
QString displayTitle(const GroupRecord &group, const QString &ownDeviceId,
                     const AliasOf &aliasOf = {});
// A direct chat shows the peer's photo when the peer has one.
std::optional<QString> avatarUrlFor(const GroupRecord &group, const QString &ownDeviceId);
// "Бывший участник" for a device that is not a member (pending removals are not asked).
QString memberName(const GroupRecord &group, const QString &deviceId, const AliasOf &aliasOf = {});

// The title the account gave the notes chat in its islands, else "Заметки".
QString soloTitleOf(const IslandLayout &layout, const QString &chatId);

template<typename Record>
std::optional<Record> findById(const QList<Record> &records, const QString &id)
{
    for (const Record &record : records) {
        if (record.id == id)
            return record;
    }
    return std::nullopt;
}

} // namespace kiveta
