#pragma once
// How far the user has read each chat of one account: one seq per chat in the preference
// "read_cursor_<account id>". Every change is a read-modify-write of that one preference, run
// one after another through the preference's write chain.

#include "app/core/preferences.h"
#include "app/messaging/cursors/chat_map_preference.h"
#include "app/messaging/cursors/cursor_json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace kiveta {

class ReadCursorStore
{
public:
    explicit ReadCursorStore(const QString &accountId,
                             Preferences &preferences = Preferences::shared());

    const QString &key() const { return m_cursors.key(); }
    // Never fails: a missing or unreadable value is the empty map.
    CursorMap load() const;
    // Failures are left out.
    QCoro::Task<void> save(CursorMap cursors) const;
    // Moves the chat's cursor to seq unless it stands further already: a cursor never moves
    // back. Gives the map after the change.
    QCoro::Task<CursorMap> update(QString chatId, qint64 seq) const;
    // Sets the chat's read count as given, lower or higher: a count follows the server's
    // messages, which deletions make fewer. Gives the map after the change.
    QCoro::Task<CursorMap> set(QString chatId, qint64 count) const;
    // Keeps only the chats listed; writes only when one was dropped. Gives the kept map.
    QCoro::Task<CursorMap> prune(QStringList existing) const;
    // Gives the map that is left.
    QCoro::Task<CursorMap> forgetChat(QString chatId) const;
    QCoro::Task<void> clearAll() const;

private:
    ChatMapPreference<CursorMap> m_cursors;
};

} // namespace kiveta
