#include "app/messaging/read_cursor_store.h"

#include "app/messaging/chained_result.h"

#include <map>

namespace kiveta {

namespace {

// Process-wide: every holder of one account's store shares the chain of its preference.
WriteChain &chainOf(const QString &key)
{
    static std::map<QString, WriteChain> chains;
    return chains[key];
}

} // namespace

ReadCursorStore::ReadCursorStore(const QString &accountId, Preferences &preferences)
    : m_key(QStringLiteral("read_cursor_") + accountId)
    , m_preferences(&preferences)
{}

CursorMap ReadCursorStore::load() const
{
    return readCursorMap(*m_preferences, m_key);
}

QCoro::Task<void> ReadCursorStore::save(CursorMap cursors) const
{
    return writeCursorJson(*m_preferences, m_key, cursorJson(cursors));
}

QCoro::Task<CursorMap> ReadCursorStore::update(QString chatId, qint64 seq) const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    std::function<QCoro::Task<CursorMap>()> change = [preferences, key, chatId,
                                                      seq]() -> QCoro::Task<CursorMap> {
        CursorMap cursors = readCursorMap(*preferences, key);
        const auto current = cursors.constFind(chatId);
        if (current == cursors.constEnd() || *current < seq)
            cursors.insert(chatId, seq);
        nlohmann::json stored = cursorJson(cursors);
        co_await writeCursorJson(*preferences, key, std::move(stored));
        co_return cursors;
    };
    return runChained(chainOf(m_key), std::move(change));
}

QCoro::Task<void> ReadCursorStore::forgetChat(QString chatId) const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    WriteChain::Job forget = [preferences, key, chatId]() -> QCoro::Task<void> {
        CursorMap cursors = readCursorMap(*preferences, key);
        if (cursors.remove(chatId) == 0)
            co_return;
        nlohmann::json stored = cursorJson(cursors);
        co_await writeCursorJson(*preferences, key, std::move(stored));
    };
    return chainOf(m_key).run(std::move(forget));
}

QCoro::Task<void> ReadCursorStore::clearAll() const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    WriteChain::Job clear = [preferences, key]() -> QCoro::Task<void> {
        try {
            co_await preferences->remove(key);
        } catch (const std::exception &) {
        }
    };
    return chainOf(m_key).run(std::move(clear));
}

} // namespace kiveta
