#pragma once
// What the chat screen derives from every message of the chat: the messages of the current
// topic view with their topics and row keys, the latest edits and reactions, the topics and
// their unread counts, the pinned message, and where the list splits between read messages
// (above) and new ones (below). Plain values and pure steps; the screen state runs them after
// every load and on every view change.

#include "app/chats/topics_state.h"
#include "app/core/app_enums.h"
#include "app/messaging/cursors/cursor_json.h"
#include "app/messaging/outbox/history_assembly.h"
#include "app/model/message.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kiveta {

// The last pin wins and an unpin clears it; only a seq of a message that is present, not deleted
// and readable counts.
std::optional<qint64> currentPinnedSeq(const QList<Message> &messages);

// One text per load that changes whenever a message changes in a way the list shows, so a
// refresh applies fetched messages only when something did.
QString listSignature(const QList<Message> &messages);

// How one layout of the list splits it.
struct ListLayout
{
    bool built = false;
    // The view the layout was made for.
    std::optional<QString> view{};
    // The list shows the new-messages divider.
    bool hasUnread = false;
    // The largest seq above the split, or none.
    std::optional<qint64> splitSeq{};
    // How many messages were shown at layout time, when nothing was unread.
    std::optional<qsizetype> shownCap{};
    // Rows before it are read, rows from it on are new.
    qsizetype splitIndex = 0;
    // The largest seq reported seen since the layout.
    qint64 lastSeenSeq = 0;
    // One more per layout; the list's reports carry it so those of an older list are ignored.
    int generation = 0;
};

class ChatViewModel
{
public:
    // The derivation of all messages: edits, reactions, topics, the pinned seq and the topic
    // summaries; the view's part follows with deriveView.
    void setMessages(QList<Message> messages, AuthorKeyOf authorOf);
    // The messages of the current view, their topics and keys, and the split.
    void deriveView();
    void setCursors(CursorMap cursors);
    // none: every message; the empty id: the general topic; else a topic id.
    void setView(std::optional<QString> view) { m_view = std::move(view); }

    // The split anew. `hint` is the opener's unread count, `hintCounts` whether it may still set
    // the divider (before the first refresh ended, on a screen that can send).
    void layoutList(std::optional<qint64> hint, bool hintCounts);
    std::optional<qsizetype> firstUnreadIndex(std::optional<qint64> hint) const;
    qsizetype computeSplitIndex() const;
    // The seq to mark read up to, when the report is of the current layout and moves past what
    // was seen; the seen mark moves with it.
    std::optional<qint64> takeSeen(int generation, const QList<qsizetype> &indices);

    bool isUnread(const Message &message, const QString &topicId) const;
    // Unread messages of the view; 0 while the cursors lack the general topic.
    int unreadCount() const;
    // Unread messages of the whole chat; none while the cursors lack the general topic.
    std::optional<int> chatUnreadCount() const;

    const QList<Message> &allMessages() const { return m_all; }
    const QHash<qint64, EditState> &edits() const { return m_edits; }
    const QHash<qint64, MessageReactions> &reactions() const { return m_reactions; }
    const TopicsState &topics() const { return m_topics; }
    const QList<TopicWithCounts> &topicSummaries() const { return m_summaries; }
    void rebuildSummaries();
    const std::optional<qint64> &pinnedSeq() const { return m_pinnedSeq; }
    std::optional<Message> pinnedMessage() const;
    const QStringList &messageTopics() const { return m_messageTopics; }
    // None for a seq no message of the chat has.
    std::optional<QString> topicOfSeq(qint64 seq) const;
    const QList<Message> &visible() const { return m_visible; }
    const QStringList &visibleTopics() const { return m_visibleTopics; }
    const QHash<QString, qsizetype> &keyIndex() const { return m_keyIndex; }
    const QString &signature() const { return m_signature; }
    const CursorMap &cursors() const { return m_cursors; }
    const std::optional<QString> &view() const { return m_view; }
    const ListLayout &layout() const { return m_layout; }
    const AuthorKeyOf &authorKeyOf() const { return m_authorOf; }

    std::optional<Message> messageBySeq(qint64 seq) const;
    // The message of the chat with the seq, or null; valid until the next setMessages.
    const Message *loadedMessage(qint64 seq) const;
    QString effectiveText(const Message &message) const;
    QList<FormatSpan> effectiveFormats(const Message &message) const;

private:
    QList<Message> m_all;
    // Index in m_all of the first message with each seq (pending messages have none).
    QHash<qint64, qsizetype> m_seqIndex;
    AuthorKeyOf m_authorOf;
    QHash<qint64, EditState> m_edits;
    QHash<qint64, MessageReactions> m_reactions;
    TopicsState m_topics;
    std::optional<qint64> m_pinnedSeq;
    QList<TopicWithCounts> m_summaries;
    QStringList m_messageTopics;
    QHash<qint64, QString> m_seqTopics;
    QList<Message> m_visible;
    QStringList m_visibleTopics;
    QHash<QString, qsizetype> m_keyIndex;
    QString m_signature;
    CursorMap m_cursors;
    std::optional<QString> m_view;
    ListLayout m_layout;
};

// How far the chat's load went, for what the body shows in place of the messages.
struct ListAreaStatus
{
    bool refreshing = false;
    bool firstRefreshDone = false;
    bool offlineNote = false;
    // The opener's unread count.
    std::optional<qint64> openerUnread{};
};

// What the body shows where the messages go.
struct ChatListArea
{
    enum class Kind { progress, empty, messages };
    Kind kind = Kind::progress;
    bool unreadDivider = false;
    std::optional<FeedNote> feedNote{};
    // The latest messages are all there.
    bool caughtUp = false;

    bool operator==(const ChatListArea &) const = default;
};

ChatListArea chatListArea(const ChatViewModel &model, const ListAreaStatus &status);

} // namespace kiveta
