#include "app/crypto/trusted_identity_store.h"

#include "app/core/app_exceptions.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kiveta {

namespace {
struct Unreadable
{
};

qint64 numberOf(const nlohmann::json &value)
{
    if (!value.is_number())
        throw Unreadable();
    return static_cast<qint64>(std::trunc(value.get<double>()));
}

QMap<QString, PinnedDevice> devicesOf(const nlohmann::json &value)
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

nlohmann::json toJson(const TrustedIdentity &identity)
{
    nlohmann::json devices = nlohmann::json::object();
    for (auto it = identity.devices.begin(); it != identity.devices.end(); ++it)
        devices[it.key().toStdString()] = {{"key", it->key.toStdString()},
                                           {"generation", it->generation}};
    return {{"identity", identity.identityKey.value_or(QString()).toStdString()},
            {"generation", identity.generation},
            {"devices", std::move(devices)}};
}
} // namespace

QMap<QString, TrustedIdentity> TrustedIdentityStore::loadTrustedIdentities() const
{
    QMap<QString, TrustedIdentity> identities;
    std::optional<QString> stored;
    try {
        stored = m_preferences.getString(m_key);
    } catch (const FormatException &) {
        return identities;
    }
    if (!stored)
        return identities;
    const nlohmann::json root = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return identities;
    try {
        for (const auto &[userId, entry] : root.items()) {
            if (!entry.is_object())
                continue;
            TrustedIdentity identity;
            if (entry.contains("identity")) {
                if (!entry["identity"].is_string())
                    throw Unreadable();
                const QString key = QString::fromStdString(entry["identity"].get<std::string>());
                // An empty text pins nothing; taken as a key, it would turn every statement of
                // the user into a changed identity.
                if (!key.isEmpty())
                    identity.identityKey = key;
            }
            if (entry.contains("generation"))
                identity.generation = numberOf(entry["generation"]);
            if (entry.contains("devices"))
                identity.devices = devicesOf(entry["devices"]);
            identities.insert(QString::fromStdString(userId), identity);
        }
    } catch (const Unreadable &) {
        return {};
    }
    return identities;
}

TrustedIdentity TrustedIdentityStore::trustedIdentityOf(const QString &userId) const
{
    return loadTrustedIdentities().value(userId);
}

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

QCoro::Task<void> TrustedIdentityStore::remember(QString userId, QString deviceId,
                                                 std::optional<QByteArray> deviceKey,
                                                 qint64 generation, QByteArray identityKey)
{
    QMap<QString, TrustedIdentity> identities = loadTrustedIdentities();
    TrustedIdentity identity = identities.value(userId);
    const QString identityText = QString::fromLatin1(identityKey.toBase64());
    if (identity.identityKey == identityText) {
        identity.generation = std::max(identity.generation, generation);
    } else {
        identity.identityKey = identityText;
        identity.generation = generation;
        identity.devices.clear();
    }
    if (deviceKey)
        identity.devices.insert(deviceId, {generation, QString::fromLatin1(deviceKey->toBase64())});
    identities.insert(userId, identity);
    nlohmann::json root = nlohmann::json::object();
    for (auto it = identities.begin(); it != identities.end(); ++it)
        root[it.key().toStdString()] = toJson(*it);
    co_await m_preferences.setString(m_key, QString::fromStdString(root.dump()));
}

} // namespace kiveta
