#pragma once
// A chat as the server describes it: the group and its member devices, read from the group
// object. Values only; a newer reply replaces them.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct MemberRecord
{
    QString deviceId;
    QString userId;
    QString displayName;
    // The device's leaf key in the group's ratchet tree.
    QByteArray signaturePublicKey;
    // The identity statement: the device key the account signed, the account's key, its
    // signature and generation.
    std::optional<QByteArray> deviceSignatureKey;
    std::optional<QByteArray> identityPublicKey;
    std::optional<QByteArray> identitySignature;
    std::optional<qint64> identityGeneration;
    std::optional<QString> username;
    std::optional<QString> avatarUrl;
    bool operator==(const MemberRecord &) const = default;
};

struct GroupRecord
{
    QString id;
    bool isDirect = false;
    // The notes chat of the account.
    bool isSolo = false;
    QByteArray mlsGroupId;
    qint64 epoch = 0;
    // In server order; the first member reconciles pending removals.
    QList<MemberRecord> members;
    std::optional<QString> name;
    std::optional<QString> avatarUrl;
    QDateTime createdAt;
    std::optional<QDateTime> lastMessageAt;
    qint64 messageCount = 0;
    std::optional<qint64> messageSeq;
    // Above 0 for an account that joined after the group's start.
    std::optional<qint64> joinedAtSeq;
    QList<MemberRecord> pendingRemovals;
    bool operator==(const GroupRecord &) const = default;
};

// Both throw FormatException ("unexpected group payload", "unexpected member payload") for a
// missing required field, and a FormatException or JSON type error for a malformed optional one.
GroupRecord readGroupRecord(const nlohmann::json &json);
MemberRecord readMemberRecord(const nlohmann::json &json);

} // namespace kiveta
