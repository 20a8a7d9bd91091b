#pragma once
// The identities this account has pinned for other people (trust on first use, rotated by
// generation), in the preference "identity_seen_<account id>": per user id the account identity
// key, the highest generation accepted and the device keys seen with their generations. Every
// change is one step of that preference's write chain, and a stored value that cannot be read
// is never written over: pinned keys that may still be read are not replaced by a new list.

#include "app/core/preferences.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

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

using TrustedIdentities = QMap<QString, TrustedIdentity>;

class TrustedIdentityStore
{
public:
    TrustedIdentityStore(Preferences &preferences, const QString &accountId)
        : m_preferences(preferences)
        , m_key(QStringLiteral("identity_seen_") + accountId)
    {}

    const QString &key() const { return m_key; }

    // Never fails: an unreadable preference gives no pinned identities at all.
    TrustedIdentities loadTrustedIdentities() const;
    TrustedIdentity trustedIdentityOf(const QString &userId) const;
    std::optional<QByteArray> trustedIdentityKeyOf(const QString &userId) const;

    // Writes the whole map; failures are ignored.
    QCoro::Task<void> save(TrustedIdentities identities);
    // Pins the identity key at the generation; the same key keeps the device map and the higher
    // generation, another key starts a new map. A device key given is pinned under the device.
    // Nothing is written while the stored value cannot be read.
    QCoro::Task<void> remember(QString userId, QString deviceId,
                               std::optional<QByteArray> deviceKey, qint64 generation,
                               QByteArray identityKey);
    // Adopts what the account's other devices accepted (the "trusted" part of a synced layout):
    // people not pinned here are taken as they come; for a person pinned with the same key the
    // higher generation and the newer device entries win; another key than the pinned one
    // changes nothing. A "generation" that is neither a number nor missing throws
    // FormatException; a stored value that cannot be read throws StoredValueUnreadable.
    QCoro::Task<void> mergeRemote(nlohmann::ordered_json incoming);
    // The stored map as the "trusted" part of a layout; none when the stored value cannot be
    // read, so the layout sync leaves the part out instead of taking it for no pins at all.
    std::optional<nlohmann::ordered_json> layoutJson() const;

private:
    // None when a stored value exists that cannot be read.
    std::optional<TrustedIdentities> readStored() const;
    QCoro::Task<void> write(TrustedIdentities identities) const;

    Preferences &m_preferences;
    QString m_key;
};

nlohmann::ordered_json trustedIdentitiesToJson(const TrustedIdentities &identities);

} // namespace kiveta
