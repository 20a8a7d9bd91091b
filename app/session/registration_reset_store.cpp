#include "app/session/registration_reset_store.h"

namespace kiveta {

RegistrationReset RegistrationResetStore::load() const
{
    try {
        const std::optional<QString> stored = m_preferences->getString(m_key);
        if (!stored)
            return RegistrationReset::none;
        return enumFromName<RegistrationReset>(*stored).value_or(RegistrationReset::none);
    } catch (const std::exception &) {
        return RegistrationReset::none;
    }
}

QCoro::Task<void> RegistrationResetStore::save(RegistrationReset reason) const
{
    if (reason == RegistrationReset::none)
        co_return;
    try {
        co_await m_preferences->setString(m_key, memberName(reason));
    } catch (const std::exception &) {
        // The banner still shows for this run; the next start decides the reason again.
    }
}

} // namespace kiveta
