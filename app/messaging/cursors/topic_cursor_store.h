#pragma once
// How far the user has read each topic of each chat of one account, in two preferences: the
// cursors ("topic_cursor_<account id>") and the start cursors ("topic_cursor_start_<account
// id>") that mark where reading began in a chat this device first opened late. Every change
// runs through the write chain of the cursor preference.

#include "app/core/preferences.h"
#include "app/messaging/cursors/chat_map_preference.h"
#include "app/messaging/cursors/cursor_json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace kiveta {

// Topic keys besides topic ids.
inline const QString kMainTopicKey = QString();
inline const QString kAllTopicsKey = QStringLiteral("*");

// Every key of either map at the larger of its two seqs (a missing one counts as 0); the stored
// map alone when there are no start cursors.
CursorMap effectiveTopicCursors(const CursorMap &stored, const CursorMap &starts);

class TopicCursorStore
{
public:
    using Change = std::function<void(CursorMap &)>;

    explicit TopicCursorStore(const QString &accountId,
                              Preferences &preferences = Preferences::shared());

    const QString &cursorKey() const { return m_cursors.key(); }
    const QString &startKey() const { return m_startKey; }

    // Never fail: a missing or unreadable value is the empty map.
    ChatCursorMaps loadAll() const;
    ChatCursorMaps loadStarts() const;
    // Failures are left out.
    QCoro::Task<void> save(QString preferenceKey, ChatCursorMaps chats) const;
    CursorMap topicCursorOf(const QString &chatId) const;

    // Lets change edit a copy of the chat's cursors and stores it, except that no cursor moves
    // back: a key the change lowers or drops keeps its seq. Gives the chat's effective cursors.
    QCoro::Task<CursorMap> update(QString chatId, Change change) const;
    // Raises each of the chat's cursors to the given seq where that is larger.
    QCoro::Task<CursorMap> mergeMax(QString chatId, CursorMap cursors) const;
    // Sets the start cursor of the main topic, of all topics and of each given topic to seq where
    // the chat has neither a cursor nor a start cursor for it yet.
    QCoro::Task<CursorMap> saveCursor(QString chatId, QStringList topicKeys, qint64 seq) const;
    QCoro::Task<void> clearAll() const;

private:
    ChatMapPreference<ChatCursorMaps> m_cursors;
    QString m_startKey;
    Preferences *m_preferences;
};

} // namespace kiveta
