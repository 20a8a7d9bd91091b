#pragma once
// The chats one account has seen, in the preference "known_chats_<account id>", with the time of
// the last merge with a server list in "known_chats_synced_<account id>". Every write runs
// through the preference's write chain, so a merge and a hide that overlap never lose each
// other's change.

#include "app/chats/chat_record.h"
#include "app/core/preferences.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

class KnownChatsStore
{
public:
    using Clock = std::function<QDateTime()>;
    // Edits the stored list in place; false leaves the preference as it is.
    using Edit = std::function<bool(QList<ChatRecord> &)>;

    explicit KnownChatsStore(const QString &accountId,
                             Preferences &preferences = Preferences::shared(),
                             Clock clock = &QDateTime::currentDateTime);

    const QString &key() const { return m_key; }
    const QString &syncedKey() const { return m_syncedKey; }

    // Never fails: a missing or unreadable value is the empty list, and an entry that does not
    // read is skipped while the others are kept.
    QList<ChatRecord> load() const;
    // The local time of the last merge, none before the first one.
    std::optional<QDateTime> syncedAt() const;

    QCoro::Task<void> save(QList<ChatRecord> chats) const;
    // The listed chats first, in server order (keeping their hiddenUpTo), then the stored ones the
    // server no longer lists, closed now unless they were closed already. Gives the stored list.
    QCoro::Task<QList<ChatRecord>> merge(QList<ChatRecord> fresh) const;
    // A read-change-write step of the list; gives the list as the step left it. A stored value
    // that cannot be read at all is not replaced by an edit of the empty list.
    QCoro::Task<QList<ChatRecord>> change(Edit edit) const;
    // Sign-out with wipe: both preferences go, after the writes already queued.
    QCoro::Task<void> clearAll() const;

private:
    struct Stored
    {
        QList<ChatRecord> chats;
        // A value is stored but is not a readable list.
        bool unreadable = false;
    };
    Stored read() const;
    QCoro::Task<void> write(QList<ChatRecord> chats) const;

    QString m_key;
    QString m_syncedKey;
    Preferences *m_preferences;
    Clock m_clock;
};

} // namespace kiveta
