/*
 * Turns a chat's loaded messages and read cursors into the rows a screen shows and the split
 * between read and unread. setMessages rebuilds the lookups over the whole list, deriveView
 * filters it into the current view, and layoutList then fixes the split and starts a new
 * generation. deriveView must therefore follow a change of messages or view, and layoutList must
 * come after it. Later messages move through the fixed split without a new layout, and takeSeen
 * accepts row indices only for the current generation. chatListArea combines the result with the
 * refresh status to choose what is drawn.
 */
#include "app/ui/chat/state/chat_view_model.h"

#include "app/chats/read_count.h"

#include <algorithm>

namespace kiveta {

namespace {

QLatin1StringView word(bool flag)
{
    return flag ? QLatin1StringView("true") : QLatin1StringView("false");
}

} // namespace

// The last pin in the list wins, and it counts only if its message is loaded, decrypted and not
// deleted. There is no fallback: with pins on 3 and then 8, a deleted 8 gives none, not 3.
std::optional<qint64> currentPinnedSeq(const QList<Message> &messages)
{
    std::optional<qint64> pinned;
    for (const Message &message : messages) {
        if (message.payload.pin)
            pinned = message.payload.pin->seq;
    }
    if (!pinned)
        return std::nullopt;
    for (const Message &message : messages) {
        if (message.seq == *pinned && !message.deleted && message.decrypted)
            return pinned;
    }
    return std::nullopt;
}

// Builds a text by which two states of the list can be compared. Text and files enter by their
// size: a decrypted message with seq 5, five characters and nothing else gives
// "5.falsetruefalse..5.0..".
QString listSignature(const QList<Message> &messages)
{
    QString signature;
    signature.reserve(messages.size() * 32);
    const QLatin1Char dot('.');
    for (qsizetype index = 0; index < messages.size(); ++index) {
        const Message &message = messages[index];
        if (index > 0)
            signature += QLatin1Char('|');
        const MessagePayload &payload = message.payload;
        signature += QString::number(message.seq) + dot + word(message.deleted)
                     + word(message.decrypted) + word(message.held) + dot
                     + message.outboxId.value_or(QString()) + dot
                     + QString::number(payload.text.size()) + dot
                     + QString::number(payload.files.size()) + dot
                     + (payload.reaction ? payload.reaction->emoji : QString()) + dot
                     + (payload.edit ? QString::number(payload.edit->to) : QString());
    }
    return signature;
}

void ChatViewModel::setMessages(QList<Message> messages, AuthorKeyOf authorOf)
{
    m_all = std::move(messages);
    m_seqIndex.clear();
    m_seqIndex.reserve(m_all.size());
    for (qsizetype index = 0; index < m_all.size(); ++index) {
        const qint64 seq = m_all[index].seq;
        // Messages with seq 0 cannot be looked up by seq, and of two with the same seq the first
        // one wins.
        if (seq != 0 && !m_seqIndex.contains(seq))
            m_seqIndex.insert(seq, index);
    }
    m_authorOf = std::move(authorOf);
    m_edits = editsBySeq(m_all, m_authorOf);
    m_reactions = reactionsBySeq(m_all, m_authorOf);
    m_topics = TopicsState::withImplicitTopics(m_all);
    m_pinnedSeq = currentPinnedSeq(m_all);
    rebuildSummaries();
    m_signature = listSignature(m_all);
}

void ChatViewModel::rebuildSummaries()
{
    m_summaries = m_topics.summaries(m_all, m_cursors);
}

// Stores the cursors and no more: the topic summaries keep their old counts until rebuildSummaries
// runs.
void ChatViewModel::setCursors(CursorMap cursors)
{
    m_cursors = std::move(cursors);
}

void ChatViewModel::deriveView()
{
    m_messageTopics = m_topics.topicIdsFor(m_all);
    m_seqTopics.clear();
    m_visible.clear();
    m_visibleTopics.clear();
    m_keyIndex.clear();
    for (qsizetype index = 0; index < m_all.size(); ++index) {
        const Message &message = m_all[index];
        const QString &topic = m_messageTopics[index];
        // Filled before the filter below, so topicOfSeq also answers for messages outside the
        // current view; a jump into another topic depends on that.
        if (message.seq != 0)
            m_seqTopics.insert(message.seq, topic);
        if (!message.isPlain() || (m_view && *m_view != topic))
            continue;
        m_keyIndex.insert(messageKey(message), m_visible.size());
        m_visible.append(message);
        m_visibleTopics.append(topic);
    }
    // A list laid out while it was empty keeps what came since below its split.
    if (m_layout.built && !m_layout.splitSeq && !m_layout.shownCap && !m_visible.isEmpty())
        m_layout.shownCap = m_visible.size();
    m_layout.splitIndex = computeSplitIndex();
}

std::optional<qsizetype> ChatViewModel::firstUnreadIndex(std::optional<qint64> hint) const
{
    if (containsGeneralTopic(m_cursors)) {
        for (qsizetype index = 0; index < m_visible.size(); ++index) {
            if (isUnread(m_visible[index], m_visibleTopics[index]))
                return index;
        }
        return std::nullopt;
    }
    // Without cursors the opener's count says how many of the latest messages are new.
    if (m_view || !hint || *hint <= 0)
        return std::nullopt;
    // Walks back until enough messages with a seq are counted, then skips the person's own. For
    // seqs 10, 11, 12, 13 and a hint of 2, it stops at index 2; if 12 is own, the result is index
    // 3.
    qsizetype start = m_visible.size();
    qint64 counted = 0;
    while (start > 0 && counted < *hint) {
        --start;
        if (m_visible[start].seq != 0)
            ++counted;
    }
    for (qsizetype index = start; index < m_visible.size(); ++index) {
        const Message &message = m_visible[index];
        if (message.seq != 0 && !message.own)
            return index;
    }
    return std::nullopt;
}

void ChatViewModel::layoutList(std::optional<qint64> hint, bool hintCounts)
{
    const std::optional<qsizetype> first = firstUnreadIndex(hint);
    // With hintCounts, the opener's count alone can mark the layout as unread, even when no unread
    // message is loaded yet.
    m_layout.hasUnread = first || (hintCounts && hint && *hint > 0);
    m_layout.splitSeq.reset();
    m_layout.shownCap.reset();
    if (!first) {
        if (m_layout.hasUnread || !m_visible.isEmpty())
            m_layout.shownCap = m_visible.size();
    } else {
        qint64 largest = 0;
        for (qsizetype index = 0; index < *first; ++index)
            largest = std::max(largest, m_visible[index].seq);
        // For seqs 3, 4, 7, 8 with the first unread at index 2 this is 4. With the first unread at
        // index 0 it is 0, which puts every row below the split.
        m_layout.splitSeq = largest;
    }
    m_layout.built = true;
    m_layout.view = m_view;
    m_layout.splitIndex = computeSplitIndex();
    m_layout.lastSeenSeq = 0;
    ++m_layout.generation;
}

qsizetype ChatViewModel::computeSplitIndex() const
{
    // Counting by seq keeps the split in place when rows above it vanish: with a splitSeq of 4,
    // rows 3, 4, 7 give 2, and rows 4, 7 give 1. A row with seq 0 ends the count.
    if (m_layout.splitSeq) {
        qsizetype count = 0;
        while (count < m_visible.size() && m_visible[count].seq != 0
               && m_visible[count].seq <= *m_layout.splitSeq)
            ++count;
        return count;
    }
    if (m_layout.shownCap)
        return std::min(m_visible.size(), *m_layout.shownCap);
    return m_visible.size();
}

// Returns a seq only when it passes the highest one seen in this layout, so repeated reports cost
// nothing: after rows up to seq 9, a report of seq 8 gives null. Indices outside the list are
// skipped, since rows may have gone.
std::optional<qint64> ChatViewModel::takeSeen(int generation, const QList<qsizetype> &indices)
{
    if (generation != m_layout.generation)
        return std::nullopt;
    qint64 largest = 0;
    for (const qsizetype index : indices) {
        if (index >= 0 && index < m_visible.size())
            largest = std::max(largest, m_visible[index].seq);
    }
    if (largest <= m_layout.lastSeenSeq)
        return std::nullopt;
    m_layout.lastSeenSeq = largest;
    return largest;
}

bool ChatViewModel::isUnread(const Message &message, const QString &topicId) const
{
    return message.seq != 0 && !message.own && message.isPlain()
           && cursorForTopic(m_cursors, topicId) < message.seq;
}

int ChatViewModel::unreadCount() const
{
    if (!containsGeneralTopic(m_cursors))
        return 0;
    int count = 0;
    for (qsizetype index = 0; index < m_visible.size(); ++index)
        count += isUnread(m_visible[index], m_visibleTopics[index]) ? 1 : 0;
    return count;
}

// Counts over all topics, not just the current view. Null means that the cursors are not known,
// which unreadCount reports as 0.
std::optional<int> ChatViewModel::chatUnreadCount() const
{
    if (!containsGeneralTopic(m_cursors))
        return std::nullopt;
    int count = 0;
    for (qsizetype index = 0; index < m_all.size(); ++index)
        count += isUnread(m_all[index], m_messageTopics.value(index)) ? 1 : 0;
    return count;
}

std::optional<Message> ChatViewModel::pinnedMessage() const
{
    return m_pinnedSeq ? messageBySeq(*m_pinnedSeq) : std::nullopt;
}

std::optional<QString> ChatViewModel::topicOfSeq(qint64 seq) const
{
    const auto found = m_seqTopics.constFind(seq);
    return found != m_seqTopics.constEnd() ? std::optional<QString>(*found) : std::nullopt;
}

// The pointer leads into m_all and is good only until setMessages replaces the list; messageBySeq
// hands out a copy instead.
const Message *ChatViewModel::loadedMessage(qint64 seq) const
{
    const auto found = m_seqIndex.constFind(seq);
    return found != m_seqIndex.cend() ? &m_all[*found] : nullptr;
}

std::optional<Message> ChatViewModel::messageBySeq(qint64 seq) const
{
    if (const Message *message = loadedMessage(seq))
        return *message;
    return std::nullopt;
}

QString ChatViewModel::effectiveText(const Message &message) const
{
    const auto edit = message.seq != 0 ? m_edits.constFind(message.seq) : m_edits.constEnd();
    return edit != m_edits.constEnd() ? edit->text : message.payload.text;
}

QList<FormatSpan> ChatViewModel::effectiveFormats(const Message &message) const
{
    const auto edit = message.seq != 0 ? m_edits.constFind(message.seq) : m_edits.constEnd();
    return edit != m_edits.constEnd() ? edit->formats : message.payload.formats;
}

ChatListArea chatListArea(const ChatViewModel &model, const ListAreaStatus &status)
{
    const QList<Message> &visible = model.visible();
    const ListLayout &layout = model.layout();
    ChatListArea area;
    // The area keeps its default kind while an empty list is still refreshing, or while messages
    // are there but have no layout and so no split to draw.
    if ((status.refreshing && visible.isEmpty()) || (!visible.isEmpty() && !layout.built))
        return area;
    if (visible.isEmpty()) {
        area.kind = ChatListArea::Kind::empty;
        return area;
    }
    area.kind = ChatListArea::Kind::messages;
    if (layout.hasUnread && !status.firstRefreshDone && status.openerUnread.value_or(0) > 0)
        area.feedNote = FeedNote::loading;
    else if (layout.hasUnread && status.offlineNote)
        area.feedNote = FeedNote::offline;
    bool newFromOthers = false;
    for (qsizetype index = layout.splitIndex; index < visible.size() && !newFromOthers; ++index)
        newFromOthers = visible[index].seq != 0 && !visible[index].own;
    // The unread mark alone is not enough: the divider needs a message from someone else below the
    // split, or a note to stand beside it while such messages are still to come.
    area.unreadDivider = layout.hasUnread && (newFromOthers || area.feedNote);
    area.caughtUp = status.firstRefreshDone && !status.offlineNote;
    return area;
}

} // namespace kiveta
