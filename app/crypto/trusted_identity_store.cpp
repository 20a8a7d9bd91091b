/*
 * Keeps one JSON preference that maps user ids to a pinned identity key, a generation and the
 * known devices. Reads go through readStored, which tells an absent value (an empty map) from one
 * that cannot be read (none); loadTrustedIdentities folds both into an empty map, while remember,
 * mergeRemote and layoutJson keep them apart. Changes run as jobs on the preference's write chain,
 * and remember and mergeRemote read inside their job, so that each works on what the job before it
 * left.
 */
#include "app/crypto/trusted_identity_store.h"

#include "app/core/app_exceptions.h"
#include "app/core/preference_chain.h"

#include <cmath>

namespace kiveta {

using Json = nlohmann::ordered_json;

namespace {

// Thrown by the parsing helpers and caught in readStored and mergeRemote, which turn it into their
// own kinds of failure.
struct Unreadable
{
};

qint64 numberOf(const Json &value)
{
    if (!value.is_number())
        throw Unreadable();
    if (value.is_number_integer())
        return value.get<qint64>();
    // Fractions are cut towards zero, so 3.9 gives 3. The range check has to come before the cast,
    // as converting a double outside the qint64 range is undefined; 9.2e18 lies just below the
    // limit of about 9.22e18.
    const double truncated = std::trunc(value.get<double>());
    if (!std::isfinite(truncated) || std::abs(truncated) >= 9.2e18)
        throw Unreadable();
    return qint64(truncated);
}

// A malformed device is skipped and the others are kept, but a numeric generation outside the
// range of numberOf still throws Unreadable and fails the whole read.
QMap<QString, PinnedDevice> devicesOf(const Json &value)
{
    QMap<QString, PinnedDevice> devices;
    if (!value.is_object())
        return devices;
    for (const auto &[deviceId, entry] : value.items()) {
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string() ||
            !entry.contains("generation") || !entry["generation"].is_number())
            continue;
        devices.insert(QString::fromStdString(deviceId),
                       {numberOf(entry["generation"]),
                        QString::fromStdString(entry["key"].get<std::string>())});
    }
    return devices;
}

// One person's entry; throws Unreadable for a non-text "identity" or a non-numeric
// "generation".
TrustedIdentity identityOf(const Json &entry)
{
    TrustedIdentity identity;
    if (entry.contains("identity")) {
        if (!entry["identity"].is_string())
            throw Unreadable();
        const QString key = QString::fromStdString(entry["identity"].get<std::string>());
        // An empty text pins nothing; taken as a key, it would turn every statement of the
        // user into a changed identity.
        if (!key.isEmpty())
            identity.identityKey = key;
    }
    if (entry.contains("generation"))
        identity.generation = numberOf(entry["generation"]);
    if (entry.contains("devices"))
        identity.devices = devicesOf(entry["devices"]);
    return identity;
}

Json toJson(const TrustedIdentity &identity)
{
    Json devices = Json::object();
    for (auto it = identity.devices.begin(); it != identity.devices.end(); ++it) {
        Json device;
        device["generation"] = it->generation;
        device["key"] = it->key.toStdString();
        devices[it.key().toStdString()] = std::move(device);
    }
    Json entry;
    // No pinned key is written as an empty text, which identityOf reads back as none, so the state
    // survives the round trip.
    entry["identity"] = identity.identityKey.value_or(QString()).toStdString();
    entry["generation"] = identity.generation;
    entry["devices"] = std::move(devices);
    return entry;
}

} // namespace

// QMap iterates in key order and ordered_json keeps insertion order, so equal maps give the same
// text. An empty map gives an empty object, not null, because readStored accepts objects only.
Json trustedIdentitiesToJson(const TrustedIdentities &identities)
{
    Json root = Json::object();
    for (auto it = identities.begin(); it != identities.end(); ++it)
        root[it.key().toStdString()] = toJson(*it);
    return root;
}

std::optional<TrustedIdentities> TrustedIdentityStore::readStored() const
{
    std::optional<QString> stored;
    try {
        stored = m_preferences.getString(m_key);
    } catch (const FormatException &) {
        return std::nullopt;
    }
    if (!stored)
        return TrustedIdentities();
    const Json root = Json::parse(stored->toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    TrustedIdentities identities;
    try {
        for (const auto &[userId, entry] : root.items()) {
            if (entry.is_object())
                identities.insert(QString::fromStdString(userId), identityOf(entry));
        }
    } catch (const Unreadable &) {
        return std::nullopt;
    }
    return identities;
}

TrustedIdentities TrustedIdentityStore::loadTrustedIdentities() const
{
    return readStored().value_or(TrustedIdentities());
}

TrustedIdentity TrustedIdentityStore::trustedIdentityOf(const QString &userId) const
{
    return loadTrustedIdentities().value(userId);
}

// None stands both for no pinned key and for a stored text that is not valid Base64; the abort
// flag makes decoding fail there instead of skipping the bad characters.
std::optional<QByteArray> TrustedIdentityStore::trustedIdentityKeyOf(const QString &userId) const
{
    const auto key = trustedIdentityOf(userId).identityKey;
    if (!key)
        return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

QCoro::Task<void> TrustedIdentityStore::write(TrustedIdentities identities) const
{
    try {
        co_await m_preferences.setString(
            m_key, QString::fromStdString(trustedIdentitiesToJson(identities).dump()));
    } catch (const std::exception &) {
        // The pins stay as they were; the next accepted statement writes again.
    }
}

QCoro::Task<void> TrustedIdentityStore::save(TrustedIdentities identities)
{
    // The job may run after this object is gone, so it carries a copy. The copy refers to the same
    // Preferences, which must therefore outlive the queued job.
    const TrustedIdentityStore self = *this;
    WriteChain::Job job = [self, identities]() { return self.write(identities); };
    return preferenceChain(m_key).run(std::move(job));
}

QCoro::Task<void> TrustedIdentityStore::remember(QString userId, QString deviceId,
                                                 std::optional<QByteArray> deviceKey,
                                                 qint64 generation, QByteArray identityKey)
{
    const TrustedIdentityStore self = *this;
    WriteChain::Job job = [self, userId, deviceId, deviceKey, generation,
                           identityKey]() -> QCoro::Task<void> {
        // Read within the job, not before queueing it: otherwise two calls in a row could start
        // from the same map, and the later write would drop the earlier pin.
        std::optional<TrustedIdentities> identities = self.readStored();
        if (!identities)
            co_return;
        TrustedIdentity identity = identities->value(userId);
        const QString identityText = QString::fromLatin1(identityKey.toBase64());
        // With no key pinned yet the optional is unequal to any text, so a first pin takes the
        // else branch. With key A pinned at generation 5, a call with A and 3 keeps 5, while a
        // call with key B and 3 gives 3 and forgets the devices recorded under A.
        if (identity.identityKey == identityText) {
            identity.generation = std::max(identity.generation, generation);
        } else {
            identity.identityKey = identityText;
            identity.generation = generation;
            identity.devices.clear();
        }
        if (deviceKey)
            identity.devices.insert(deviceId,
                                    {generation, QString::fromLatin1(deviceKey->toBase64())});
        identities->insert(userId, identity);
        co_await self.write(std::move(*identities));
    };
    return preferenceChain(m_key).run(std::move(job));
}

QCoro::Task<void> TrustedIdentityStore::mergeRemote(Json incoming)
{
    // Nothing to adopt ends the call before the stored value is looked at, so even an unreadable
    // one raises no error here.
    if (!incoming.is_object() || incoming.empty())
        co_return;
    const TrustedIdentityStore self = *this;
    WriteChain::Job job = [self, incoming]() -> QCoro::Task<void> {
        const std::optional<TrustedIdentities> stored = self.readStored();
        if (!stored)
            throw StoredValueUnreadable(self.key());
        // Changes gather in a copy, so an exception halfway through the loop leaves the preference
        // untouched, and the original remains for lookups and the final comparison.
        TrustedIdentities result = *stored;
        for (const auto &[userId, value] : incoming.items()) {
            if (!value.is_object() || !value.contains("identity") || !value["identity"].is_string())
                continue;
            TrustedIdentity remote;
            try {
                // The check above has ruled out a non-text identity, so what can still throw is a
                // generation, the person's or a device's.
                remote = identityOf(value);
            } catch (const Unreadable &) {
                throw FormatException(QStringLiteral("trusted identity of %1 has no numeric generation")
                                          .arg(QString::fromStdString(userId)));
            }
            if (!remote.identityKey)
                continue;
            const QString user = QString::fromStdString(userId);
            const auto local = stored->constFind(user);
            if (local == stored->cend()) {
                result.insert(user, remote);
                continue;
            }
            if (local->identityKey != remote.identityKey)
                continue;
            TrustedIdentity merged = *local;
            merged.generation = std::max(local->generation, remote.generation);
            for (auto device = remote.devices.cbegin(); device != remote.devices.cend(); ++device) {
                // Only a strictly higher generation replaces a known device: at 2 against 2 the
                // local key stays, at 3 against 4 the remote one is taken. Devices known only here
                // are kept.
                const auto known = merged.devices.constFind(device.key());
                if (known == merged.devices.cend() || known->generation < device->generation)
                    merged.devices.insert(device.key(), *device);
            }
            result.insert(user, merged);
        }
        if (result != *stored)
            co_await self.write(std::move(result));
    };
    co_await preferenceChain(m_key).run(std::move(job));
}

std::optional<Json> TrustedIdentityStore::layoutJson() const
{
    const std::optional<TrustedIdentities> stored = readStored();
    if (!stored)
        return std::nullopt;
    return trustedIdentitiesToJson(*stored);
}

} // namespace kiveta
