#pragma once
// The identities this account has pinned for other people (trust on first use, rotated by
// generation), in the preference "identity_seen_<account id>": per user id the account identity
// key, the highest generation accepted and the device keys seen with their generations.

#include "app/core/preferences.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

namespace kiveta {

struct PinnedDevice
{
    qint64 generation = 0;
    // Base64 of the device signature key.
    QString key;
    bool operator==(const PinnedDevice &) const = default;
};

struct TrustedIdentity
{
    QMap<QString, PinnedDevice> devices;
    qint64 generation = 0;
    // Base64 of the account identity key; none when nothing (or an empty text) is pinned.
    std::optional<QString> identityKey;
    bool operator==(const TrustedIdentity &) const = default;
};

class TrustedIdentityStore
{
public:
    TrustedIdentityStore(Preferences &preferences, const QString &accountId)
        : m_preferences(preferences)
        , m_key(QStringLiteral("identity_seen_") + accountId)
    {}

    // Never fails: an unreadable preference gives no pinned identities at all.
    QMap<QString, TrustedIdentity> loadTrustedIdentities() const;
    TrustedIdentity trustedIdentityOf(const QString &userId) const;
    std::optional<QByteArray> trustedIdentityKeyOf(const QString &userId) const;

    // Pins the identity key at the generation; the same key keeps the device map and the higher
    // generation, another key starts a new map. A device key given is pinned under the device.
    QCoro::Task<void> remember(QString userId, QString deviceId,
                               std::optional<QByteArray> deviceKey, qint64 generation,
                               QByteArray identityKey);

private:
    Preferences &m_preferences;
    QString m_key;
};

} // namespace kiveta
