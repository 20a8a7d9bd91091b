#pragma once
// Author keys that make all devices of one person one author, for edits, reactions and runs of
// messages.

#include "app/messaging/outbox/history_assembly.h"

#include <QList>
#include <QString>

namespace kiveta {

struct MemberDevice
{
    QString deviceId{};
    QString userId{};
};

// devices: the group's members followed by its pending removals, in server order. A person's
// key is the device id of their first listed device; own messages get ownKey, and a device in
// neither list is keyed by its own id.
AuthorKeyOf authorKeyOf(const QList<MemberDevice> &devices, const QString &ownKey);

} // namespace kiveta
