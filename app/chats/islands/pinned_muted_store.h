#pragma once
// The pinned and the muted chats of this device in the preferences "pinned_chats" and
// "muted_chats" (lists of chat ids). They carry no account: every account signed in on the
// device shares them, so an account prunes only the ids of its own chats. All changes of both
// preferences run one after another through one write chain and complete with the resulting
// record; write failures are left out. A list that cannot be read is never written over.

#include "app/chats/islands/pinned_muted.h"
#include "app/core/preferences.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace kiveta {

struct StoredPinnedMuted
{
    PinnedMuted record; // a list that cannot be read is empty here
    bool pinnedReadable = true;
    bool mutedReadable = true;

    bool readable() const { return pinnedReadable && mutedReadable; }
};

class PinnedMutedStore
{
public:
    static inline const QString kPinnedKey = QStringLiteral("pinned_chats");
    static inline const QString kMutedKey = QStringLiteral("muted_chats");

    // The edit gets the stored record; none leaves it as it is.
    using Edit = std::function<std::optional<PinnedMuted>(const PinnedMuted &)>;

    explicit PinnedMutedStore(Preferences &preferences = Preferences::shared());

    // Never fails: a list that cannot be read is empty.
    PinnedMuted load() const { return read().record; }
    StoredPinnedMuted read() const;

    QCoro::Task<PinnedMuted> toggleMuted(QString chatId) const;
    // Unchanged when the chat is not pinned and the limit is reached.
    QCoro::Task<PinnedMuted> togglePinned(QString chatId) const;
    QCoro::Task<PinnedMuted> setMuted(QStringList chatIds, bool muted) const;
    QCoro::Task<PinnedMuted> forgetChat(QString chatId) const;
    // Drops the ids of `accountChats` (the chats one account knows of) that are not `existing`;
    // ids of other accounts' chats stay. A wipe of the account passes no existing chats.
    QCoro::Task<PinnedMuted> prune(QStringList accountChats, QStringList existing) const;
    QCoro::Task<void> clearAll() const;

    // The edit runs inside the store's chain when both lists can be read, and its record is
    // written to both preferences. Gives the record as the edit left it, or none when a list
    // could not be read.
    QCoro::Task<std::optional<PinnedMuted>> edit(Edit edit, bool notify = true) const;

private:
    // Changes of a list that cannot be read are dropped.
    QCoro::Task<PinnedMuted> change(std::function<void(PinnedMuted &)> edit) const;

    Preferences *m_preferences;
};

} // namespace kiveta
