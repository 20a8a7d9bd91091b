/*
 * Keeps one JSON record in the preferences under a fixed key, sealing it on the way in and opening
 * it on the way out.
 */
#include "app/chats/sealed_preference.h"

namespace kiveta {

SealedPreference::SealedPreference(Preferences &preferences, QString key, LocalRecordKey recordKey)
    : m_preferences(&preferences)
    , m_key(std::move(key))
    , m_recordKey(std::move(recordKey))
{}

QCoro::Task<std::optional<nlohmann::ordered_json>> SealedPreference::read() const
{
    const std::optional<QString> stored = m_preferences->getString(m_key);
    // Absence is settled before the record key is used, so a missing preference cannot fail on
    // opening.
    if (!stored)
        co_return std::nullopt;
    QString sealed = *stored;
    nlohmann::ordered_json value = co_await m_recordKey.openJson(std::move(sealed));
    co_return value;
}

QCoro::Task<void> SealedPreference::write(nlohmann::ordered_json value) const
{
    const QString sealed = co_await m_recordKey.sealJson(std::move(value));
    // Sealing has finished by now, so a failure there leaves the stored value as it was.
    co_await m_preferences->setString(m_key, sealed);
}

QCoro::Task<void> SealedPreference::remove() const
{
    return m_preferences->remove(m_key);
}

QCoro::Task<void> SealedPreference::replace(std::optional<nlohmann::ordered_json> value) const
{
    if (value)
        co_await write(std::move(*value));
    else
        co_await remove();
}

} // namespace kiveta
