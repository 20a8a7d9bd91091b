/*
 * Builds group and member records from parsed JSON, checking the shape before reading values.
 * Required fields are tested up front and end in a FormatException; optional ones are then filled
 * in or left at their defaults. The group reader calls the member reader for both of its member
 * lists, so one malformed entry in either rejects the whole group.
 */
#include "app/crypto/group_record.h"

#include "app/core/app_exceptions.h"
#include "app/crypto/identity_statement_fields.h"
#include "app/crypto/json_fields.h"

namespace kiveta {

namespace jf = json_fields;

MemberRecord readMemberRecord(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected member payload");
    if (!json.is_object())
        throw FormatException(failure);
    // Only presence and string type are checked here; an empty string passes this loop.
    for (const char *key : {"deviceId", "userId", "displayName", "signaturePublicKey"}) {
        if (!jf::isString(json, key))
            throw FormatException(failure);
    }
    MemberRecord member;
    member.deviceId = jf::text(json, "deviceId", failure);
    member.userId = jf::text(json, "userId", failure);
    member.displayName = jf::text(json, "displayName", failure);
    member.signaturePublicKey = jf::bytes(json, "signaturePublicKey", failure);
    readIdentityStatementFields(json, member);
    member.username = jf::optionalText(json, "username");
    member.avatarUrl = jf::optionalText(json, "avatarUrl");
    return member;
}

GroupRecord readGroupRecord(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected group payload");
    // The order matters: operator[] on a const JSON object requires an existing key, so
    // contains("members") has to come before json["members"].
    if (!json.is_object() || !jf::isString(json, "id") || !jf::isString(json, "mlsGroupId") ||
        !jf::isString(json, "createdAt") || !json.contains("members") ||
        !json["members"].is_array())
        throw FormatException(failure);
    GroupRecord group;
    group.id = jf::text(json, "id", failure);
    group.isDirect = jf::isTrue(json, "isDirect");
    group.isSolo = jf::isTrue(json, "isSolo");
    group.mlsGroupId = jf::bytes(json, "mlsGroupId", failure);
    group.epoch = jf::integerOrZero(json, "epoch");
    for (const auto &member : json["members"]) {
        // An entry that is no object fails with the group's message, while an object lacking a
        // required field fails with the member's message from readMemberRecord.
        if (!member.is_object())
            throw FormatException(failure);
        group.members.append(readMemberRecord(member));
    }
    group.name = jf::optionalText(json, "name");
    group.avatarUrl = jf::optionalText(json, "avatarUrl");
    group.createdAt = jf::isoTime(jf::text(json, "createdAt", failure));
    // A missing or null time leaves the field unset, but a string has to go through the same time
    // reader as createdAt.
    if (jf::isString(json, "lastMessageAt"))
        group.lastMessageAt = jf::isoTime(jf::text(json, "lastMessageAt", failure));
    group.messageCount = jf::integerOrZero(json, "messageCount");
    group.messageSeq = jf::optionalInteger(json, "messageSeq");
    group.joinedAtSeq = jf::optionalInteger(json, "joinedAtSeq");
    // An absent or non-array value counts as no pending removals. Entries of an array must still
    // meet the full member rules.
    if (json.contains("pendingRemovals") && json["pendingRemovals"].is_array()) {
        for (const auto &member : json["pendingRemovals"])
            group.pendingRemovals.append(readMemberRecord(member));
    }
    return group;
}

} // namespace kiveta
