#pragma once
// A preference whose value is a JSON record sealed with a local record key and kept as base64
// text. Reading tells an absent value from one that cannot be read, so a store never takes an
// unreadable value for an empty one and writes over it.

#include "app/core/preferences.h"
#include "app/crypto/local_record_key.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

class SealedPreference
{
public:
    // The preferences must outlive the holder and its calls.
    SealedPreference(Preferences &preferences, QString key, LocalRecordKey recordKey);

    const QString &key() const { return m_key; }
    // None when the preference is absent. A value that does not open (wrong kind, not base64,
    // a key that cannot be loaded or does not open it, not UTF-8 JSON) throws what stopped it.
    QCoro::Task<std::optional<nlohmann::ordered_json>> read() const;
    QCoro::Task<void> write(nlohmann::ordered_json value) const;
    QCoro::Task<void> remove() const;
    // Writes the value, or removes the preference when there is none to keep.
    QCoro::Task<void> replace(std::optional<nlohmann::ordered_json> value) const;

private:
    Preferences *m_preferences;
    QString m_key;
    LocalRecordKey m_recordKey;
};

} // namespace kiveta
