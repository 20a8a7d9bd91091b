/*
 * Reads and writes the sealed contact names, running each operation as a job on the chain of its
 * preference key. Saving and merging are both expressed as a change, which reads, applies a
 * function and writes within one job, so that two holders do not overwrite each other's result. A
 * value that cannot be opened reads as none, which load turns into no names and change into an
 * exception.
 */
#include "app/chats/contacts/contact_names_store.h"

#include "app/chats/islands/unreadable_value.h"
#include "app/core/app_exceptions.h"
#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"

namespace kiveta {

namespace {

QCoro::Task<std::optional<ContactNames>> readSealed(SealedPreference sealed)
{
    bool unreadable = false;
    std::optional<nlohmann::ordered_json> value;
    try {
        value = co_await sealed.read();
    } catch (const std::exception &) {
        unreadable = true;
    }
    if (unreadable) {
        reportUnreadableOnce(sealed.key(), QStringLiteral("Имена контактов"));
        co_return std::nullopt;
    }
    // An absent preference gives empty names, which leaves none to mean unreadable alone.
    co_return value ? ContactNames::fromJson(*value) : ContactNames();
}

QCoro::Task<void> writeSealed(SealedPreference sealed, ContactNames names)
{
    std::optional<nlohmann::ordered_json> kept;
    if (!names.isEmpty())
        kept = names.toJson();
    co_await sealed.replace(std::move(kept));
}

} // namespace

ContactNamesStore::ContactNamesStore(Preferences &preferences, const QString &accountId,
                                     SecureStorage storage)
    : m_sealed(preferences, QStringLiteral("contact_names_") + accountId,
               LocalRecordKey(SecureKeySlot(accountId, QString(kSlotName), std::move(storage))))
{}

QCoro::Task<std::optional<ContactNames>> ContactNamesStore::read() const
{
    // The job holds its own copy, so it does not depend on this store object when its turn comes.
    SealedPreference sealed = m_sealed;
    std::function<QCoro::Task<std::optional<ContactNames>>()> job = [sealed] {
        return readSealed(sealed);
    };
    return runChained(preferenceChain(key()), std::move(job));
}

QCoro::Task<ContactNames> ContactNamesStore::load() const
{
    const std::optional<ContactNames> names = co_await read();
    co_return names.value_or(ContactNames());
}

QCoro::Task<void> ContactNamesStore::save(ContactNames names) const
{
    // The stored names are ignored but still read first, so an unreadable value refuses a save as
    // well.
    Change replace = [names](const ContactNames &) { return names; };
    co_await change(std::move(replace));
}

QCoro::Task<ContactNames> ContactNamesStore::change(Change change) const
{
    SealedPreference sealed = m_sealed;
    // A lambda coroutine reads its captures through the closure, so the function object must live
    // until its task ends.
    std::function<QCoro::Task<ContactNames>()> job = [sealed,
                                                      change]() -> QCoro::Task<ContactNames> {
        // Calls readSealed and not read(), which would queue another job behind this one and make
        // this one wait for it.
        const std::optional<ContactNames> stored = co_await readSealed(sealed);
        if (!stored)
            throw StoredValueUnreadable(sealed.key());
        ContactNames changed = change(*stored);
        // A merge that brings nothing newer leaves the preference untouched.
        if (changed != *stored)
            co_await writeSealed(sealed, changed);
        co_return changed;
    };
    return runChained(preferenceChain(key()), std::move(job));
}

QCoro::Task<ContactNames> ContactNamesStore::mergeRemote(ContactNames incoming) const
{
    Change merge = [incoming](const ContactNames &stored) { return stored.mergeNewest(incoming); };
    return change(std::move(merge));
}

} // namespace kiveta
