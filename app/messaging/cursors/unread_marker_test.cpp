/*
 * Runs unreadMarkerSeq over a table of loaded messages and counters. The expected value is the seq
 * just before the unread plain messages, or none when the inputs cannot settle it.
 */
#include "app/messaging/cursors/unread_marker.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// A message that is not plain carries a reaction beside its text; such a message takes up a seq
// but is not counted as unread.
Message at(qint64 seq, bool plain = true)
{
    Message made;
    made.groupId = QStringLiteral("g1");
    made.seq = seq;
    made.decrypted = true;
    made.payload.text = QStringLiteral("m%1").arg(seq);
    if (!plain)
        made.payload.reaction = ReactionPayload{};
    return made;
}

} // namespace

TEST(UnreadMarkerSeqTest, PlacesTheMarkerBeforeTheUnreadPlainMessages)
{
    // Seqs 21 to 25 after joining at 20; 23 is a reaction.
    const QList<Message> loaded{at(21), at(22), at(23, false), at(24), at(25)};
    struct Case
    {
        const char *name;
        QList<Message> messages;
        std::optional<qint64> joinedAtSeq;
        std::optional<qint64> messageCount;
        std::optional<qint64> messageSeq;
        qint64 readCount;
        std::optional<qint64> expected;
    };
    // In the first row 10 - 7 leaves 3 unread. The plain seqs are 21, 22, 24 and 25, so the last
    // three start at 22 and the marker is 21. With 8 unread but four plain messages the marker
    // falls back to the join seq, 20.
    const Case cases[] = {
        {"three unread among four plain", loaded, 20, 10, 25, 7, 21},
        {"one unread", loaded, 20, 10, 25, 9, 24},
        {"nothing unread", loaded, 20, 10, 25, 10, 25},
        {"more unread than plain messages", loaded, 20, 10, 25, 2, 20},
        {"a hole in the loaded range", {at(21), at(22), at(24), at(25)}, 20, 10, 25, 7, std::nullopt},
        {"copies of one seq count once", loaded + QList<Message>{at(25)}, 20, 10, 25, 7, 21},
        {"no joined seq", loaded, std::nullopt, 10, 25, 7, std::nullopt},
        {"no message count", loaded, 20, std::nullopt, 25, 7, std::nullopt},
        {"no message seq", loaded, 20, 10, std::nullopt, 7, std::nullopt},
        {"message seq before the join", loaded, 26, 10, 25, 7, std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(unreadMarkerSeq(each.messages, each.joinedAtSeq, each.messageCount,
                                  each.messageSeq, each.readCount),
                  each.expected);
    }
}
