#pragma once
// This device's server id for one account, in the preference "device_id_<account id>".

#include "app/core/preferences.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kiveta {

class DeviceIdStore
{
public:
    DeviceIdStore(Preferences &preferences, const QString &accountId)
        : m_preferences(preferences)
        , m_key(QStringLiteral("device_id_") + accountId)
    {}

    // A missing or empty value gives none.
    std::optional<QString> load() const;
    // An empty id is not written.
    QCoro::Task<void> save(QString deviceId) const;

private:
    Preferences &m_preferences;
    QString m_key;
};

} // namespace kiveta
