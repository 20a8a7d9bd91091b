/*
 * Keeps one account's read positions, a sequence number per chat, together in a single preference
 * entry. Changes to one chat therefore read the whole map, alter it and write it back, as one job
 * on the chain belonging to that key.
 */
#include "app/messaging/read_cursor_store.h"

#include "app/messaging/chained_result.h"
#include "app/messaging/preference_chain.h"

namespace kiveta {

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
    // The job captures copies instead of this, so it does not depend on the store still existing;
    // the Preferences object must outlive it.
    Preferences *preferences = m_preferences;
    QString key = m_key;
    std::function<QCoro::Task<CursorMap>()> change = [preferences, key, chatId,
                                                      seq]() -> QCoro::Task<CursorMap> {
        // Read inside the job, so the change builds on what is stored when the job runs.
        CursorMap cursors = readCursorMap(*preferences, key);
        const auto current = cursors.constFind(chatId);
        // A cursor only moves forward here: with 7 stored, seq 5 leaves 7.
        if (current == cursors.constEnd() || *current < seq)
            cursors.insert(chatId, seq);
        nlohmann::json stored = cursorJson(cursors);
        co_await writeCursorJson(*preferences, key, std::move(stored));
        co_return cursors;
    };
    return runChained(preferenceChain(m_key), std::move(change));
}

QCoro::Task<void> ReadCursorStore::forgetChat(QString chatId) const
{
    Preferences *preferences = m_preferences;
    QString key = m_key;
    WriteChain::Job forget = [preferences, key, chatId]() -> QCoro::Task<void> {
        CursorMap cursors = readCursorMap(*preferences, key);
        // An unknown chat needs no write.
        if (cursors.remove(chatId) == 0)
            co_return;
        nlohmann::json stored = cursorJson(cursors);
        co_await writeCursorJson(*preferences, key, std::move(stored));
    };
    return preferenceChain(m_key).run(std::move(forget));
}

QCoro::Task<void> ReadCursorStore::clearAll() const
{
    return removePreferenceChained(*m_preferences, m_key);
}

} // namespace kiveta
