/*
 * Checks how a flat list of messages, edits, reactions and duplicate copies is folded into what a
 * chat shows. The fixture builds messages from a sequence number, a device and a payload, and
 * passes one shared author function to the edit, reaction and latest-message checks, so that
 * authorship is decided alike in each. Log entries are made from the same messages by encoding
 * their payload, which also exercises the reading of stored bytes. The last two tests do without
 * the fixture and cover the conversion of stored records and the equality of preview images.
 */
#include "app/messaging/outbox/history_assembly.h"

#include "app/messaging/attachments/attachment_preview_image.h"
#include "app/messaging/outbox/author_key.h"
#include "app/model/message_body.h"
#include "app/model/outbox_entry.h"

#include <gtest/gtest.h>

#include <limits>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

// A trip chat: Anna has a phone and a computer, Boris one phone; this device is Anna's computer,
// so Anna's messages from either device are own.
class HistoryAssembly : public testing::Test
{
protected:
    // The table ties three devices to two accounts, and the last argument names this device. Edits
    // and reactions compare the keys this function returns, not device ids, which is how a message
    // from the phone can be edited from the computer.
    const AuthorKeyOf authorOf = authorKeyOf(
        {{u"anna-phone"_s, u"anna"_s}, {u"boris-phone"_s, u"boris"_s}, {u"anna-pc"_s, u"anna"_s}},
        u"anna-pc"_s);

    static Message message(qint64 seq, const QString &device, MessagePayload payload)
    {
        Message m;
        m.groupId = u"g1"_s;
        m.seq = seq;
        m.senderDeviceId = device;
        // The prefix stands in for the account: anna-phone and anna-pc are own, while an empty or
        // unknown device id is not.
        m.own = device.startsWith(u"anna"_s);
        // One second per seq gives numbered messages distinct, rising times, so a time in a result
        // tells which message it came from: seq 3 gives 1798761603000.
        m.time = fromMillis(1798761600000 + seq * 1000);
        m.payload = std::move(payload);
        m.decrypted = true;
        return m;
    }
    static Message text(qint64 seq, const QString &device, const QString &body)
    {
        return message(seq, device, MessagePayload{.text = body});
    }
    // Each edit carries one bold span, so a test can see that the formats of a result came from
    // the edit and not from the original.
    static Message edit(qint64 seq, const QString &device, qint64 target, const QString &body)
    {
        return message(seq, device,
                       MessagePayload{.edit = EditPayload{target, body},
                                      .formats = {FormatSpan{0, 1, FormatStyle::bold}}});
    }
    // With off set, the message withdraws the emoji instead of giving it.
    static Message react(qint64 seq, const QString &device, qint64 target, const QString &emoji,
                         bool off = false)
    {
        return message(seq, device,
                       MessagePayload{.reaction = ReactionPayload{target, emoji, off}});
    }
    // Pending messages share seq 0 and the same time, so the outbox id is what tells two of them
    // apart.
    static Message pending(const QString &outboxId, MessagePayload payload)
    {
        Message m = message(0, u"anna-pc"_s, std::move(payload));
        m.outboxId = outboxId;
        return m;
    }
    // Both flags come from the arguments and not from m: a message marked deleted is logged as not
    // deleted unless the caller passes true. The payload is stored encoded, so reading the view
    // has to decode it again.
    static LogEntryView logged(const Message &m, bool decrypted = true, bool deleted = false)
    {
        return LogEntryView(LogEntry{m.groupId, std::uint64_t(m.seq), m.senderDeviceId, m.own,
                                     toMillis(m.time), decrypted, encodeMessagePayload(m.payload),
                                     deleted});
    }
    // An empty optional means that no edit was accepted for the seq, which differs from an edit
    // that left an empty text.
    std::optional<QString> editedText(const QList<Message> &messages, qint64 seq) const
    {
        const auto edits = editsBySeq(messages, authorOf);
        if (!edits.contains(seq))
            return std::nullopt;
        return edits.value(seq).text;
    }
};

TEST_F(HistoryAssembly, acceptsOnlyEditsByTheAuthorAfterTheirTarget)
{
    const Message target = text(1, u"anna-phone"_s, u"в 6"_s);
    // An empty device id gives no author to compare, so this edit must not count for anybody's
    // message.
    Message unattributed = edit(3, {}, 1, u"в 9"_s);
    Message deletedTarget = target;
    deletedTarget.deleted = true;
    struct Case
    {
        const char *name;
        QList<Message> messages;
        std::optional<QString> expected;
    };
    // Seq 1 is the target in each case. An edit counts when its author key equals the target's,
    // its seq is above the target's and the target is not deleted; among those that count, the
    // highest seq wins. In the last case seq 3 comes from Boris, so the text of seq 2 stays.
    const Case cases[] = {
        {"laterEditWinsAcrossTheAuthorsDevices",
         {target, edit(2, u"anna-phone"_s, 1, u"в 7"_s), edit(3, u"anna-pc"_s, 1, u"в 8"_s)},
         u"в 8"_s},
        {"editByAnotherMember", {target, edit(2, u"boris-phone"_s, 1, u"в 9"_s)}, std::nullopt},
        {"editWithoutSenderDevice", {target, unattributed}, std::nullopt},
        {"editBeforeItsTarget", {edit(0, u"anna-phone"_s, 1, u"в 9"_s), target}, std::nullopt},
        {"editOfDeletedTarget",
         {deletedTarget, edit(2, u"anna-phone"_s, 1, u"в 9"_s)},
         std::nullopt},
        {"ignoredEditLeavesTheEarlierOne",
         {target, edit(2, u"anna-phone"_s, 1, u"в 7"_s), edit(3, u"boris-phone"_s, 1, u"в 9"_s)},
         u"в 7"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editedText(c.messages, 1), c.expected) << c.name;
}

TEST_F(HistoryAssembly, editedViewKeepsFilesAndReplyOnly)
{
    // The original has one value for each part under test: the file and the reply must survive the
    // edit, the sticker and the topic must not.
    Message original = text(4, u"anna-phone"_s, u"вот"_s);
    original.payload.files = {AttachmentRecord{u"k"_s, "key"}};
    original.payload.replyTo = 2;
    original.payload.sticker = u"s"_s;
    original.payload.topic = u"t1"_s;
    // The edit comes from the computer while the original came from the phone; it is accepted
    // because both devices belong to one person.
    const Message editMessage = edit(5, u"anna-pc"_s, 4, u"вот карта"_s);
    const auto edits = editsBySeq({original, editMessage}, authorOf);
    ASSERT_TRUE(edits.contains(4));
    EXPECT_EQ(
        edits[4],
        (EditState{editMessage.time, {FormatSpan{0, 1, FormatStyle::bold}}, {}, u"вот карта"_s}));

    const Message edited = withEdit(original, edits[4]);
    // Starting from a copy of the original pins down that seq, sender and time stay as they were.
    // The time of the edit is kept in its EditState and does not replace the time of the message.
    Message expected = original;
    expected.payload = MessagePayload{.text = u"вот карта"_s,
                                      .files = original.payload.files,
                                      .replyTo = 2,
                                      .formats = edits[4].formats};
    EXPECT_EQ(edited, expected);
}

TEST_F(HistoryAssembly, countsOneCurrentReactionPerReactor)
{
    // Anna gives 👍 at 2, moves to ❤ at 4, withdraws it from her other device at 9 and gives it
    // again at 10. Boris keeps the 👍 of 3, since his withdrawal at 5 names an emoji he had not
    // given. The unknown device gives and withdraws 🎉, which must leave no empty 🎉 group behind.
    const QList<Message> messages{
        text(1, u"boris-phone"_s, u"приехали"_s),
        react(2, u"anna-phone"_s, 1, u"👍"_s),
        react(3, u"boris-phone"_s, 1, u"👍"_s),
        react(4, u"anna-pc"_s, 1, u"❤"_s),           // the same person moves from 👍 to ❤
        react(5, u"boris-phone"_s, 1, u"❤"_s, true), // withdraws what he did not give
        react(6, u"unknown-device"_s, 1, u"🎉"_s),
        react(7, u"unknown-device"_s, 1, u"🎉"_s, true),
        react(8, u"boris-phone"_s, 99, u"👀"_s), // a target not loaded still counts
        react(9, u"anna-phone"_s, 1, u"❤"_s, true),
        react(10, u"anna-phone"_s, 1, u"❤"_s),
    };
    const auto reactions = reactionsBySeq(messages, authorOf);
    // The two keys are the targets 1 and 99.
    ASSERT_EQ(reactions.size(), 2);

    const MessageReactions &first = reactions[1];
    EXPECT_EQ(first.byEmoji,
              (QList<EmojiReactors>{{u"👍"_s, {u"boris-phone"_s}}, {u"❤"_s, {u"anna-pc"_s}}}));
    // Indexes start at 0, so messages[2] is seq 3 and messages[9] is seq 10. The time is that of
    // the reaction now in force: for Anna the one given again at 10, not the ❤ of 4.
    EXPECT_EQ(first.byReactor, (QList<ReactorReaction>{{u"boris-phone"_s, messages[2].time, u"👍"_s},
                                                       {u"anna-pc"_s, messages[9].time, u"❤"_s}}));
    EXPECT_EQ(reactions[99].byEmoji, (QList<EmojiReactors>{{u"👀"_s, {u"boris-phone"_s}}}));
}

TEST_F(HistoryAssembly, mergesCopiesOfOneSeq)
{
    const Message readable = text(5, u"boris-phone"_s, u"здесь"_s);
    // An undecrypted copy with an empty payload that also carries the deletion, so the merge has
    // to take the content from one copy and the flag from the other.
    Message placeholder = message(5, u"boris-phone"_s, {});
    placeholder.decrypted = false;
    placeholder.deleted = true;
    const Message other = text(6, u"boris-phone"_s, u"ок"_s);
    // Both have seq 0 and must still come out as two messages: the merge may not treat a missing
    // seq as a shared one.
    const Message firstPending = pending(u"p1"_s, MessagePayload{.text = u"a"_s});
    const Message secondPending = pending(u"p2"_s, MessagePayload{.text = u"b"_s});

    // The readable copy takes the placeholder's place, and the deletion stays with it.
    Message readableDeleted = readable;
    readableDeleted.deleted = true;
    EXPECT_EQ(mergeBySeq({placeholder, other, firstPending, readable, secondPending}),
              (QList<Message>{readableDeleted, other, firstPending, secondPending}));
    // The same pair in the other order gives the same message, so the result does not depend on
    // which copy was loaded first.
    EXPECT_EQ(mergeBySeq({readable, placeholder}), (QList<Message>{readableDeleted}));

    // With the flags alike, a plain copy wins over a service-like one, else the first stays.
    const Message reaction = react(5, u"boris-phone"_s, 1, u"👍"_s);
    EXPECT_EQ(mergeBySeq({reaction, readable}), (QList<Message>{readable}));
    EXPECT_EQ(mergeBySeq({readable, text(5, u"anna-phone"_s, u"x"_s)}), (QList<Message>{readable}));

    // The overload for log entries follows the same rule. The readable copy of seq 5 comes last in
    // the list but lands at index 0, where the undecrypted one stood.
    const QList<LogEntryView> entries =
        mergeBySeq({logged(placeholder, false), logged(other), logged(readable)});
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].payload().text, u"здесь"_s);
}

TEST_F(HistoryAssembly, lastPlainMessageComesWithTheEditsAfterIt)
{
    const Message last = text(10, u"anna-phone"_s, u"выходим в 8"_s);
    // The entries are out of order and seq 12 occurs twice, so position in the list must not
    // matter. Seq 10 is the highest plain message; 11 to 15 are edits, a reaction, a pin and a
    // topic operation. Of the two edits, 11 is by the author's other device and applies, while 14
    // is by Boris and is ignored.
    const QList<LogEntryView> entries{
        logged(text(9, u"boris-phone"_s, u"ок"_s)),
        logged(react(12, u"boris-phone"_s, 10, u"👍"_s)),
        logged(edit(11, u"anna-pc"_s, 10, u"выходим в 9"_s)),
        logged(last),
        logged(message(13, u"anna-phone"_s, MessagePayload{.pin = PinPayload{10}})),
        logged(edit(14, u"boris-phone"_s, 10, u"не выходим"_s)),
        logged(message(15, u"anna-phone"_s,
                       MessagePayload{.topicOp = TopicOp{TopicAction::create, u"t"_s}})),
        logged(react(12, u"boris-phone"_s, 10, u"👍"_s)),
    };
    // The pending reaction is a service message too, so it does not displace the stored seq 10.
    const auto found = mergeLogEntries(
        entries, {pending(u"p1"_s, MessagePayload{.reaction = ReactionPayload{10, u"❤"_s}})},
        authorOf);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seq, 10);
    EXPECT_EQ(found->payload.text, u"выходим в 9"_s);
    EXPECT_EQ(found->payload.formats, (QList<FormatSpan>{{0, 1, FormatStyle::bold}}));

    // A plain pending message is newer than everything stored and is never edited.
    const Message draft = pending(u"p2"_s, MessagePayload{.text = u"иду"_s});
    // The pin stands later in the pending list but is passed over, which leaves the draft as the
    // newest plain message.
    EXPECT_EQ(mergeLogEntries(entries,
                              {draft, pending(u"p3"_s, MessagePayload{.pin = PinPayload{}})},
                              authorOf),
              draft);

    // With nothing but service messages there is no last message to show.
    EXPECT_EQ(mergeLogEntries({logged(react(3, u"boris-phone"_s, 1, u"👍"_s))}, {}, authorOf),
              std::nullopt);
}

TEST_F(HistoryAssembly, plainSeqsLeaveOutServiceMessages)
{
    const QList<Message> messages{text(5, u"anna-phone"_s, u"a"_s),
                                  react(6, u"boris-phone"_s, 5, u"👍"_s)};
    // Seq 7 has no loaded message and is kept; only 6, known to be a reaction, is left out.
    EXPECT_EQ(plainSeqsAmong({5, 6, 7}, messages), (QList<qint64>{5, 7}));
}

// An own message takes this device's id as its key. For others, the devices of one account share
// the key anna-phone, which stands before anna-pc in the fixture's table. A device that the table
// lacks is its own key, so strangers stay apart from one another.
TEST_F(HistoryAssembly, authorKeysJoinThePersonsDevices)
{
    EXPECT_EQ(authorOf(text(1, u"anna-phone"_s, {})), u"anna-pc"_s); // own
    // Not own: as another account's device would see Anna's.
    Message fromComputer = text(2, u"anna-pc"_s, {});
    fromComputer.own = false;
    EXPECT_EQ(authorOf(fromComputer), u"anna-phone"_s);
    EXPECT_EQ(authorOf(text(3, u"boris-phone"_s, {})), u"boris-phone"_s);
    EXPECT_EQ(authorOf(text(4, u"stranger"_s, {})), u"stranger"_s);
}

TEST(MessageRecord, buildsFromHistoryAndOutboxEntries)
{
    const QByteArray body = encodeMessagePayload(MessagePayload{.text = u"привет"_s});
    const Message stored = Message::fromLogEntry(
        LogEntry{u"g1"_s, 42, u"dev"_s, false, 1798761600123, true, body, false});
    EXPECT_EQ(stored.seq, 42);
    EXPECT_EQ(stored.time, fromMillis(1798761600123));
    EXPECT_EQ(stored.payload.text, u"привет"_s);
    EXPECT_EQ(messageKey(stored), u"seq-42"_s);

    // The stored seq is unsigned and here 2^64 - 1, which a qint64 cannot hold. It has to stop at
    // the maximum instead of wrapping round to -1, and an undecrypted entry without a body gives
    // an empty payload.
    const Message far = Message::fromLogEntry(
        LogEntry{u"g1"_s, ~std::uint64_t(0), u"dev"_s, false, 0, false, {}, false});
    EXPECT_EQ(far.seq, std::numeric_limits<qint64>::max());
    EXPECT_EQ(far.payload, MessagePayload{});

    const OutboxEntry entry{u"0123456789abcdef0123456789abcdef"_s, u"g1"_s, 3,  1, fromMillis(1000),
                            MessagePayload{.text = u"x"_s},        true,    "c"};
    // An entry still in the outbox becomes an own, readable message with seq 0, and its id takes
    // over as the message key.
    const Message waiting = Message::fromOutboxEntry(entry, u"this-device"_s);
    EXPECT_EQ(waiting, (Message{u"g1"_s, 0, u"this-device"_s, true, fromMillis(1000), entry.payload,
                                true, entry.id, true, false}));
    EXPECT_EQ(messageKey(waiting), entry.id);
}

// Equality looks at the file id and the number of preview bytes, not at the bytes themselves: abcd
// and wxyz are both four long and match, abc is not. Equal images must also have equal hashes, or
// a hash lookup would miss them.
TEST(AttachmentPreview, sourcesOfOneFileMatchByPreviewSize)
{
    const AttachmentPreviewImage image{u"k1"_s, "abcd"};
    EXPECT_EQ(image, (AttachmentPreviewImage{u"k1"_s, "wxyz"}));
    EXPECT_EQ(qHash(image), qHash(AttachmentPreviewImage{u"k1"_s, "wxyz"}));
    EXPECT_NE(image, (AttachmentPreviewImage{u"k1"_s, "abc"}));
    EXPECT_NE(image, (AttachmentPreviewImage{u"k2"_s, "abcd"}));
}

} // namespace
} // namespace kiveta
