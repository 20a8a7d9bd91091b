/*
 * Keeps the id in the preferences and treats an empty string as no id both ways, so load never
 * returns an empty one.
 */
#include "app/crypto/device_id_store.h"

namespace kiveta {

std::optional<QString> DeviceIdStore::load() const
{
    const std::optional<QString> stored = m_preferences.getString(m_key);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

QCoro::Task<void> DeviceIdStore::save(QString deviceId) const
{
    if (deviceId.isEmpty())
        co_return;
    co_await m_preferences.setString(m_key, deviceId);
}

} // namespace kiveta
