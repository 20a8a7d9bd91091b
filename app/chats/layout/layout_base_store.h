#pragma once
// The layout last agreed with the server (the base of the three-way merge) of one account: its
// server version, the layout without drafts and the island aliases still in use, sealed with
// the account's local record key "layout_base" in the preference "layout_base_v2_<account>".
// The older preference "layout_base_<account>" is never read and goes whenever the base is
// loaded or saved.

#include "app/chats/layout/chat_layout.h"
#include "app/chats/layout/layout_merge.h"
#include "app/chats/sealed_preference.h"
#include "app/core/preferences.h"
#include "app/core/secure_storage.h"
#include "app/crypto/local_record_key.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kiveta {

struct LayoutBase
{
    qint64 version = 0;
    ChatLayout layout; // never with drafts
    IslandAliases aliases;
};

struct StoredLayoutBase
{
    // None without a base, or for one that does not open or decode: it never will.
    std::optional<LayoutBase> base;
    // The secure storage could not be read: a base may be there, so nothing may be merged
    // against its absence.
    bool keyUnavailable = false;
};

class LayoutBaseStore
{
public:
    static constexpr QLatin1StringView kSlotName{"layout_base"};

    // Throws InvalidArgument("accountId") for an id that cannot name a preference.
    LayoutBaseStore(const QString &accountId, SecureStorage storage = SecureStorage(),
                    Preferences &preferences = Preferences::shared());

    const QString &key() const { return m_sealed.key(); }
    // Never fails.
    QCoro::Task<StoredLayoutBase> load() const;
    // Through the preference's write chain; a failure leaves the previous base.
    QCoro::Task<void> save(LayoutBase base) const;

private:
    QString m_olderKey;
    Preferences *m_preferences;
    SealedPreference m_sealed;
};

} // namespace kiveta
