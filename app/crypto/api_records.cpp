/*
 * Turns parsed reply objects into typed records. Required fields are fetched with the record's own
 * failure text, while absent counters, flags and generations fall back to a default or stay unset.
 * Readers that test their string fields up front decode nothing until all of those are known to be
 * strings. No state is kept between calls.
 */
#include "app/crypto/api_records.h"

#include "app/core/app_exceptions.h"
#include "app/crypto/identity_statement_fields.h"
#include "app/crypto/json_fields.h"

namespace kiveta {

namespace jf = json_fields;

GroupCommit readGroupCommit(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected commit payload");
    return {jf::bytes(json, "payload", failure), jf::integerOrZero(json, "epoch")};
}

GroupInvite readGroupInvite(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected invite payload");
    // The epoch is not part of this check; an absent one reads as 0 below.
    if (!jf::isString(json, "id") || !jf::isString(json, "groupId") ||
        !jf::isString(json, "payload"))
        throw FormatException(failure);
    return {jf::text(json, "id", failure), jf::text(json, "groupId", failure),
            jf::bytes(json, "payload", failure), jf::integerOrZero(json, "epoch")};
}

ClaimedKeyPackage readClaimedKeyPackage(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected key package payload");
    if (!jf::isString(json, "deviceId") || !jf::isString(json, "payload"))
        throw FormatException(failure);
    ClaimedKeyPackage package;
    package.deviceId = jf::text(json, "deviceId", failure);
    package.payload = jf::bytes(json, "payload", failure);
    package.isLastResort = jf::isTrue(json, "isLastResort");
    // Sets the identity members in place; a package without deviceSignatureKey keeps that member
    // unset rather than failing.
    readIdentityStatementFields(json, package);
    return package;
}

ClaimedKeyPackages readClaimedKeyPackages(const nlohmann::json &json)
{
    // Presence is tested before operator[], which must not be used on a const object for a missing
    // key. The "unavailable" array has to be there although its entries are not carried into the
    // result.
    if (!json.is_object() || !json.contains("packages") || !json["packages"].is_array() ||
        !json.contains("unavailable") || !json["unavailable"].is_array())
        throw FormatException(QStringLiteral("unexpected claimed devices payload"));
    ClaimedKeyPackages packages;
    // One unreadable package fails the whole list.
    for (const auto &element : json["packages"])
        packages.append(readClaimedKeyPackage(element));
    return packages;
}

KeyPackageStatus readKeyPackageStatus(const nlohmann::json &json)
{
    return {jf::integerOrZero(json, "available"), jf::isTrue(json, "hasLastResort")};
}

DeviceRecord readDeviceRecord(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected device payload");
    if (!jf::isString(json, "id") || !jf::isString(json, "deviceName") ||
        !jf::isString(json, "signaturePublicKey"))
        throw FormatException(failure);
    DeviceRecord device;
    device.id = jf::text(json, "id", failure);
    device.deviceName = jf::text(json, "deviceName", failure);
    device.signaturePublicKey = jf::bytes(json, "signaturePublicKey", failure);
    device.replacedPrevious = jf::isTrue(json, "replacedPrevious");
    // Both generations stay optional so that an absent one is not mistaken for 0.
    device.identityGeneration = jf::optionalInteger(json, "identityGeneration");
    device.accountGeneration = jf::optionalInteger(json, "accountGeneration");
    device.identityAnnounced = jf::isTrue(json, "identityAnnounced");
    // Only the exact text "desktop" selects desktop; an absent kind, "phone" or a non-string value
    // gives mobile.
    const auto kind = json.find("kind");
    device.kind =
        kind != json.end() && *kind == "desktop" ? DeviceKind::desktop : DeviceKind::mobile;
    // Only an explicit false unlinks the device; absent, null or non-boolean values leave it
    // linked. The type test must precede get<bool>(), which throws on other types.
    const auto linked = json.find("linked");
    device.linked = !(linked != json.end() && linked->is_boolean() && !linked->get<bool>());
    return device;
}

LinkOffer readLinkOffer(const nlohmann::json &json)
{
    const QString failure = QStringLiteral("unexpected link payload");
    return {jf::text(json, "id", failure), jf::isoTime(jf::text(json, "expiresAt", failure))};
}

LinkState readLinkState(const nlohmann::json &json)
{
    // Testing the type first lets a state such as the number 1 read as pending instead of raising
    // a failure.
    if (!jf::isString(json, "state"))
        return LinkState::pending;
    const QString state = jf::text(json, "state", QString());
    if (state == QStringLiteral("confirmed"))
        return LinkState::confirmed;
    if (state == QStringLiteral("expired"))
        return LinkState::expired;
    return LinkState::pending;
}

} // namespace kiveta
