/*
 * Places the marker by counting back through the loaded plain messages by the number of unread
 * ones, and gives up when a counter or a message in the range is missing.
 */
#include "app/messaging/cursors/unread_marker.h"

#include <set>

namespace kiveta {

std::optional<qint64> unreadMarkerSeq(const QList<Message> &messages,
                                      std::optional<qint64> joinedAtSeq,
                                      std::optional<qint64> messageCount,
                                      std::optional<qint64> messageSeq, qint64 readCount)
{
    if (!joinedAtSeq || !messageSeq || !messageCount || *messageSeq < *joinedAtSeq)
        return std::nullopt;
    // Sets count a seq once, so a message loaded twice cannot hide a hole.
    std::set<qint64> loaded;
    std::set<qint64> plain;
    for (const Message &message : messages) {
        if (message.seq <= *joinedAtSeq || message.seq > *messageSeq)
            continue;
        loaded.insert(message.seq);
        if (message.isPlain())
            plain.insert(message.seq);
    }
    // With a hole in the range the unread messages cannot be placed.
    if (qint64(loaded.size()) != *messageSeq - *joinedAtSeq)
        return std::nullopt;
    const qint64 unread = *messageCount - readCount;
    if (unread < 1)
        return *messageSeq;
    // This also covers an empty plain set, so the step back below stays within the set.
    if (unread >= qint64(plain.size()))
        return *joinedAtSeq;
    // With plain seqs 11, 12, 14 and 15 and 2 unread, the step back lands on 14 and the marker is
    // 13.
    return *std::prev(plain.end(), unread) - 1;
}

} // namespace kiveta
