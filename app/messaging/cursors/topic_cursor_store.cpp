/*
 * Combines two preferences into the effective topic cursors of a chat: the cursors reached by
 * reading and the starts set when a chat is first marked. Changes to either made through update,
 * mergeMax, saveCursor and clearAll run in the chain of the cursor key, so none of them sees the
 * other half done. Jobs capture keys and values by copy and the preferences by pointer, so a job
 * does not need the store to stay alive, but it does need the preferences.
 */
#include "app/messaging/cursors/topic_cursor_store.h"

#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"

#include <algorithm>

namespace kiveta {

namespace {

CursorMap effectiveOf(Preferences &preferences, const QString &cursorKey, const QString &startKey,
                      const QString &chatId)
{
    return effectiveTopicCursors(readChatCursorMaps(preferences, cursorKey).value(chatId),
                                 readChatCursorMaps(preferences, startKey).value(chatId));
}

} // namespace

CursorMap effectiveTopicCursors(const CursorMap &stored, const CursorMap &starts)
{
    if (starts.isEmpty())
        return stored;
    CursorMap effective = stored;
    // Keys found in stored alone are kept from the copy. The default of 0 is also a floor: a
    // negative start for a key without a cursor gives 0.
    for (auto it = starts.begin(); it != starts.end(); ++it)
        effective.insert(it.key(), std::max(stored.value(it.key(), 0), it.value()));
    return effective;
}

TopicCursorStore::TopicCursorStore(const QString &accountId, Preferences &preferences)
    : m_cursors(QStringLiteral("topic_cursor_") + accountId, preferences, readChatCursorMaps,
                [](const ChatCursorMaps &chats) { return cursorJson(chats); })
    , m_startKey(QStringLiteral("topic_cursor_start_") + accountId)
    , m_preferences(&preferences)
{}

ChatCursorMaps TopicCursorStore::loadAll() const
{
    return m_cursors.load();
}

ChatCursorMaps TopicCursorStore::loadStarts() const
{
    return readChatCursorMaps(*m_preferences, m_startKey);
}

// Writes at once, outside the chain, to whichever of the two keys the caller names.
QCoro::Task<void> TopicCursorStore::save(QString preferenceKey, ChatCursorMaps chats) const
{
    return writeCursorJson(*m_preferences, std::move(preferenceKey), cursorJson(chats));
}

CursorMap TopicCursorStore::topicCursorOf(const QString &chatId) const
{
    return effectiveOf(*m_preferences, m_cursors.key(), m_startKey, chatId);
}

QCoro::Task<CursorMap> TopicCursorStore::update(QString chatId, Change change) const
{
    ChatMapPreference<ChatCursorMaps>::Edit edit = [chatId, change](ChatCursorMaps &chats) {
        // A chat without cursors starts from an empty map, and gets an entry even if the change
        // adds nothing.
        const CursorMap before = chats.value(chatId);
        CursorMap after = before;
        change(after);
        // Merging the old cursors back in is what keeps a change from lowering them: with 10
        // before and 1 after the change, the 10 is put back, and a removed key is inserted again.
        moveCursorsUp(after, before);
        chats.insert(chatId, after);
        return true;
    };
    // Read back from the preferences, as a refused write leaves them.
    Preferences *preferences = m_preferences;
    QString cursorKey = m_cursors.key();
    QString startKey = m_startKey;
    // The map handed in is ignored. This runs inside the same chained job, after the write and
    // before the next job, so the values read belong to this step.
    std::function<CursorMap(const ChatCursorMaps &)> effective =
        [preferences, cursorKey, startKey, chatId](const ChatCursorMaps &) {
            return effectiveOf(*preferences, cursorKey, startKey, chatId);
        };
    return m_cursors.change(std::move(edit), std::move(effective));
}

QCoro::Task<CursorMap> TopicCursorStore::mergeMax(QString chatId, CursorMap cursors) const
{
    // Update merges the old cursors in once more after this, which changes nothing here since this
    // edit can only raise.
    Change raise = [cursors](CursorMap &current) { moveCursorsUp(current, cursors); };
    return update(std::move(chatId), std::move(raise));
}

QCoro::Task<CursorMap> TopicCursorStore::saveCursor(QString chatId, QStringList topicKeys,
                                                    qint64 seq) const
{
    Preferences *preferences = m_preferences;
    QString cursorKey = m_cursors.key();
    QString startKey = m_startKey;
    // The whole check and write is one job. If the cursors were read outside it, a merge could
    // store a cursor for a key after it was found missing, and the key would get a start as well.
    std::function<QCoro::Task<CursorMap>()> mark =
        [preferences, cursorKey, startKey, chatId, topicKeys, seq]() -> QCoro::Task<CursorMap> {
        const CursorMap stored = readChatCursorMaps(*preferences, cursorKey).value(chatId);
        ChatCursorMaps starts = readChatCursorMaps(*preferences, startKey);
        CursorMap chatStarts = starts.value(chatId);
        QStringList keys{kMainTopicKey, kAllTopicsKey};
        keys += topicKeys;
        // For example, with t1 stored at 30 and a seq of 20, t1 is skipped while the main topic,
        // all topics and t2 start at 20. A second call with 25 finds those starts and leaves them.
        // A key listed twice is set once.
        for (const QString &key : keys)
            if (!stored.contains(key) && !chatStarts.contains(key))
                chatStarts.insert(key, seq);
        starts.insert(chatId, chatStarts);
        nlohmann::json written = cursorJson(starts);
        co_await writeCursorJson(*preferences, startKey, std::move(written));
        // Built from the two maps at hand, without another read of the preferences.
        co_return effectiveTopicCursors(stored, chatStarts);
    };
    // The chain is that of the cursor key although the start key is written, because the decision
    // rests on the cursors.
    return runChained(preferenceChain(cursorKey), std::move(mark));
}

QCoro::Task<void> TopicCursorStore::clearAll() const
{
    Preferences *preferences = m_preferences;
    QString cursorKey = m_cursors.key();
    QString startKey = m_startKey;
    // Both removals share one job, so no queued change can run between them and see cursors gone
    // but starts still there.
    WriteChain::Job clear = [preferences, cursorKey, startKey]() -> QCoro::Task<void> {
        try {
            co_await preferences->remove(cursorKey);
        } catch (const std::exception &) {
            // Left out as every cursor write failure is; the start cursors go all the same.
        }
        try {
            co_await preferences->remove(startKey);
        } catch (const std::exception &) {
            // Left out as every cursor write failure is; the cursors are gone all the same.
        }
    };
    return preferenceChain(cursorKey).run(std::move(clear));
}

} // namespace kiveta
