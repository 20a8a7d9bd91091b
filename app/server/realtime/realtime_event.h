/*
 * Defines one plain value type per realtime notice and a variant that holds any one of them. The
 * types share a base with the group id, and the variant's active alternative tells which notice
 * arrived, even where two types have the same fields. A receiver therefore dispatches on the type
 * and not on an event name.
 */
#pragma once
// The records the realtime notices decode into. They carry only ids, counters and sealed blobs;
// receivers fetch or decrypt the rest. `groupId` is empty for notices that concern no group.

#include "app/core/local_time.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace kiveta {

// As an aggregate base it takes its own braces in an initializer: MessageArrived{{"g1"}, true, 4}.
struct RealtimeEvent
{
    QString groupId;
    bool operator==(const RealtimeEvent &) const = default;
};

// The defaulted comparison covers the base too, so two records with equal seq but different
// groupId are unequal.
struct MessageArrived : RealtimeEvent
{
    bool silent = false;
    qint64 seq = 0; // 0 when the server did not say
    bool operator==(const MessageArrived &) const = default;
};

struct MessageDeleted : RealtimeEvent
{
    qint64 seq = 0;
    bool operator==(const MessageDeleted &) const = default;
};

struct GroupCommitted : RealtimeEvent
{
    bool operator==(const GroupCommitted &) const = default;
};

struct GroupInvited : RealtimeEvent
{
    bool operator==(const GroupInvited &) const = default;
};

struct GroupRemoved : RealtimeEvent
{
    bool operator==(const GroupRemoved &) const = default;
};

struct GroupUpdated : RealtimeEvent
{
    bool operator==(const GroupUpdated &) const = default;
};

struct PlaceLive : RealtimeEvent
{
    QString senderDeviceId;
    qint64 epoch = 0;
    // Raw bytes, already decoded from the base64 text of the payload, but still sealed.
    QByteArray sealed;
    Micros sentAt;
    Micros until;
    bool operator==(const PlaceLive &) const = default;
};

struct PlaceGone : RealtimeEvent
{
    QString senderDeviceId;
    bool operator==(const PlaceGone &) const = default;
};

struct ReceiptRead : RealtimeEvent
{
    QString deviceId;
    qint64 epoch = 0;
    bool accountMode = false;
    QByteArray sealed;
    Micros sentAt;
    bool operator==(const ReceiptRead &) const = default;
};

// Leaves groupId empty. Receipts count as enabled unless the notice says otherwise.
struct ReceiptSettingsChanged : RealtimeEvent
{
    bool enabled = true;
    qint64 version = 0;
    bool operator==(const ReceiptSettingsChanged &) const = default;
};

struct LayoutChanged : RealtimeEvent
{
    qint64 version = 0;
    bool operator==(const LayoutChanged &) const = default;
};

using RealtimeRecord = std::variant<MessageArrived, MessageDeleted, GroupCommitted, GroupInvited,
                                    GroupRemoved, GroupUpdated, PlaceLive, PlaceGone, ReceiptRead,
                                    ReceiptSettingsChanged, LayoutChanged>;

} // namespace kiveta
