/*
 * Computes a chat's read count by taking the server's message count and subtracting the unread
 * messages found in local history. TopicsState places each message in a topic, whose cursor then
 * decides whether it is read. A count is given only when every seq from the lowest applicable
 * cursor up to the latest is present locally.
 */
#include "app/chats/read_count.h"

#include "app/chats/topics_state.h"

#include <QSet>

#include <algorithm>

namespace kiveta {

namespace {
const QString kGeneralTopic;
const QString kEveryTopic = QStringLiteral("*");
} // namespace

qint64 cursorForTopic(const TopicCursors &cursors, const QString &topicId)
{
    const qint64 own = std::max<qint64>(cursors.value(topicId, 0), 0);
    const auto every = cursors.constFind(kEveryTopic);
    return every != cursors.constEnd() ? std::max(own, *every) : own;
}

bool containsGeneralTopic(const TopicCursors &cursors)
{
    return cursors.contains(kGeneralTopic);
}

ReadCount computeReadCount(const ReadCountInput &input)
{
    const auto joined = input.joinedAtSeq;
    const auto latest = input.messageSeq;
    if (!latest || !joined || *latest < *joined || !containsGeneralTopic(input.cursors))
        return {};
    const TopicsState topics = TopicsState::withImplicitTopics(input.messages);
    const QStringList topicOf = topics.topicIdsFor(input.messages);

    // Every message lies in the general topic or a shown one, so at or below the smallest of
    // their cursors nothing is unread, whatever its topic.
    qint64 floor = cursorForTopic(input.cursors, kGeneralTopic);
    for (const TopicRecord &topic : topics.topics) {
        if (!topic.hidden)
            floor = std::min(floor, cursorForTopic(input.cursors, topic.id));
    }
    // Kept between joining and the latest seq: with joined 10 and latest 15, a floor of 2 gives
    // 10, and a floor of 20 gives 15, an empty range with nothing unread.
    const qint64 from = std::min(std::max(*joined, floor), *latest);

    QSet<qint64> present;
    QSet<qint64> unread;
    for (qsizetype index = 0; index < input.messages.size(); ++index) {
        const Message &message = input.messages[index];
        if (message.seq <= from || message.seq > *latest)
            continue;
        present.insert(message.seq);
        if (!message.own && message.payload.isPlain() &&
            message.seq > cursorForTopic(input.cursors, topicOf[index]))
            unread.insert(message.seq);
    }
    // The set holds distinct seqs from this range only, so equal sizes prove there is no gap.
    if (present.size() != *latest - from)
        return {std::nullopt, true, from};
    // Subtracting here would give a negative count.
    if (input.messageCount < unread.size())
        return {};
    return {input.messageCount - unread.size()};
}

} // namespace kiveta
