/*
 * Maps each listed device to its author key in one pass, then returns a closure that owns copies
 * of the map and ownKey, so it outlives the list.
 */
#include "app/messaging/outbox/author_key.h"

#include <QHash>

namespace kiveta {

AuthorKeyOf authorKeyOf(const QList<MemberDevice> &devices, const QString &ownKey)
{
    QHash<QString, QString> firstDeviceOfUser;
    QHash<QString, QString> keyOfDevice;
    for (const MemberDevice &device : devices) {
        // A user not seen yet falls back to this device's id, so d1 then d2 of one user both get
        // d1.
        const QString key = firstDeviceOfUser.value(device.userId, device.deviceId);
        firstDeviceOfUser.insert(device.userId, key);
        keyOfDevice.insert(device.deviceId, key);
    }
    return [keyOfDevice, ownKey](const Message &message) {
        if (message.own)
            return ownKey;
        return keyOfDevice.value(message.senderDeviceId, message.senderDeviceId);
    };
}

} // namespace kiveta
