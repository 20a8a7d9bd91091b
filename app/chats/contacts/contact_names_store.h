#pragma once
// The account's contact names, sealed in the preference "contact_names_<account id>". Every
// operation is one step of that preference's write chain. A stored value that cannot be opened
// is never written over: changes are refused with StoredValueUnreadable.

#include "app/chats/contacts/contact_names.h"
#include "app/chats/sealed_preference.h"
#include "app/core/secure_storage.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kiveta {

class ContactNamesStore
{
public:
    static constexpr QLatin1StringView kSlotName{"contact_names"};
    using Change = std::function<ContactNames(const ContactNames &)>;

    // The preferences must outlive the store's calls.
    ContactNamesStore(Preferences &preferences, const QString &accountId,
                      SecureStorage storage = SecureStorage());

    const QString &key() const { return m_sealed.key(); }
    // None when the stored value cannot be read; an absent one is no names.
    QCoro::Task<std::optional<ContactNames>> read() const;
    // Never fails: what cannot be read is no names.
    QCoro::Task<ContactNames> load() const;
    // No names removes the preference. Sealing and writing failures reach the caller.
    QCoro::Task<void> save(ContactNames names) const;
    // Read, change, and write when the result differs; gives the result.
    QCoro::Task<ContactNames> change(Change change) const;
    QCoro::Task<ContactNames> mergeRemote(ContactNames incoming) const;

private:
    SealedPreference m_sealed;
};

} // namespace kiveta
