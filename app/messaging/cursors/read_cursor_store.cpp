/*
 * Keeps one number per chat of an account by handing small edits to a ChatMapPreference, which
 * reads the map, applies the edit and writes the result inside the preference's write chain. An
 * edit's return value decides whether anything is written. Save goes around that chain, so it is
 * ordered against pending changes only if the caller awaits them first.
 */
#include "app/messaging/cursors/read_cursor_store.h"

#include <QSet>

namespace kiveta {

ReadCursorStore::ReadCursorStore(const QString &accountId, Preferences &preferences)
    : m_cursors(QStringLiteral("read_cursor_") + accountId, preferences, readCursorMap,
                [](const CursorMap &cursors) { return cursorJson(cursors); })
{}

CursorMap ReadCursorStore::load() const
{
    return m_cursors.load();
}

QCoro::Task<void> ReadCursorStore::save(CursorMap cursors) const
{
    return m_cursors.write(std::move(cursors));
}

QCoro::Task<CursorMap> ReadCursorStore::update(QString chatId, qint64 seq) const
{
    // Written even when the cursor stood there already.
    ChatMapPreference<CursorMap>::Edit advance = [chatId, seq](CursorMap &cursors) {
        moveCursorUp(cursors, chatId, seq);
        return true;
    };
    return m_cursors.changeMap(std::move(advance));
}

QCoro::Task<CursorMap> ReadCursorStore::set(QString chatId, qint64 count) const
{
    ChatMapPreference<CursorMap>::Edit put = [chatId, count](CursorMap &cursors) {
        const auto current = cursors.constFind(chatId);
        // A missing chat is not the same as a count of 0: setting 0 for a new chat still stores an
        // entry.
        if (current != cursors.constEnd() && *current == count)
            return false;
        cursors.insert(chatId, count);
        return true;
    };
    return m_cursors.changeMap(std::move(put));
}

QCoro::Task<CursorMap> ReadCursorStore::prune(QStringList existing) const
{
    // The edit may run after this call has returned, so it holds its own copy of the set. An empty
    // list drops every chat.
    const QSet<QString> kept(existing.begin(), existing.end());
    ChatMapPreference<CursorMap>::Edit drop = [kept](CursorMap &cursors) {
        return cursors.removeIf([&](const auto &entry) { return !kept.contains(entry.key()); }) > 0;
    };
    return m_cursors.changeMap(std::move(drop));
}

QCoro::Task<CursorMap> ReadCursorStore::forgetChat(QString chatId) const
{
    return m_cursors.forgetChat(std::move(chatId));
}

QCoro::Task<void> ReadCursorStore::clearAll() const
{
    return m_cursors.clearAll();
}

} // namespace kiveta
