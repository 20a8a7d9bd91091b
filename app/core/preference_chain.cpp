#include "app/core/preference_chain.h"

#include <map>

namespace kiveta {

WriteChain &preferenceChain(const QString &key)
{
    static std::map<QString, WriteChain> chains;
    return chains[key];
}

QCoro::Task<void> removePreferenceChainedOrFail(Preferences &preferences, QString key)
{
    Preferences *target = &preferences;
    WriteChain::Job remove = [target, key]() -> QCoro::Task<void> { co_await target->remove(key); };
    return preferenceChain(key).run(std::move(remove));
}

QCoro::Task<void> removePreferenceChained(Preferences &preferences, QString key)
{
    try {
        co_await removePreferenceChainedOrFail(preferences, std::move(key));
    } catch (const std::exception &) {
        // The preference stays; its next change or removal goes through the same chain.
    }
}

} // namespace kiveta
