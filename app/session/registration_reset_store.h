#pragma once
// Why this device had to register anew, kept per account in the preference
// "registration_reset_<account id>" by member name until the banner is dismissed. `none` is
// never written: an absent preference means none.

#include "app/core/app_enums.h"
#include "app/core/preferences.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kiveta {

class RegistrationResetStore
{
public:
    RegistrationResetStore(Preferences &preferences, const QString &accountId)
        : m_preferences(&preferences)
        , m_key(QStringLiteral("registration_reset_") + accountId)
    {}

    const QString &key() const { return m_key; }
    // Absent, unknown or unreadable: none.
    RegistrationReset load() const;
    // Nothing for none; failures are left out.
    QCoro::Task<void> save(RegistrationReset reason) const;

private:
    Preferences *m_preferences;
    QString m_key;
};

} // namespace kiveta
