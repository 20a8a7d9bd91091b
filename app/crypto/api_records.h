#pragma once
// The reply records of the group, key-package and device calls, with their JSON readers. Each
// reader throws FormatException with its record's wording when a required field is missing.

#include "app/core/app_enums.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct GroupCommit
{
    QByteArray payload;
    // The epoch the group enters with this commit.
    qint64 epoch = 0;
    bool operator==(const GroupCommit &) const = default;
};

struct GroupInvite
{
    QString id;
    QString groupId;
    // An MLS welcome.
    QByteArray payload;
    qint64 epoch = 0;
    bool operator==(const GroupInvite &) const = default;
};

struct ClaimedKeyPackage
{
    QString deviceId;
    QByteArray payload;
    bool isLastResort = false;
    std::optional<QByteArray> deviceSignatureKey;
    std::optional<QByteArray> identityPublicKey;
    std::optional<QByteArray> identitySignature;
    std::optional<qint64> identityGeneration;
    bool operator==(const ClaimedKeyPackage &) const = default;
};

using ClaimedKeyPackages = QList<ClaimedKeyPackage>;

struct KeyPackageStatus
{
    qint64 available = 0;
    bool hasLastResort = false;
    bool operator==(const KeyPackageStatus &) const = default;
};

struct DeviceRecord
{
    QString id;
    QString deviceName;
    QByteArray signaturePublicKey;
    bool replacedPrevious = false;
    std::optional<qint64> identityGeneration;
    std::optional<qint64> accountGeneration;
    bool identityAnnounced = false;
    DeviceKind kind = DeviceKind::mobile;
    bool linked = true;
    bool operator==(const DeviceRecord &) const = default;
};

struct LinkOffer
{
    QString id;
    QDateTime expiresAt;
    bool operator==(const LinkOffer &) const = default;
};

// Device id to welcome bytes, in the order the native core gave them.
using WelcomeMap = QList<QPair<QString, QByteArray>>;

GroupCommit readGroupCommit(const nlohmann::json &json);
GroupInvite readGroupInvite(const nlohmann::json &json);
ClaimedKeyPackage readClaimedKeyPackage(const nlohmann::json &json);
ClaimedKeyPackages readClaimedKeyPackages(const nlohmann::json &json);
KeyPackageStatus readKeyPackageStatus(const nlohmann::json &json);
DeviceRecord readDeviceRecord(const nlohmann::json &json);
LinkOffer readLinkOffer(const nlohmann::json &json);
// "confirmed" and "expired" by name; anything else, also absent, is pending.
LinkState readLinkState(const nlohmann::json &json);

} // namespace kiveta
