/*
 * Checks the values the chat derives from its messages, without a screen or a server. Messages are
 * spelled as short strings of letters, and one helper gives them to a model with its cursors and
 * view, which leaves the model derived but not laid out. Tests of the divider, the seen mark and
 * the list area lay the list out themselves, since the split comes from that step and has to
 * survive later loads. The case tables print the name of an entry when its expectation fails.
 */
#include "app/ui/chat/state/chat_view_model.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

// Messages written as letters, oldest first: o own, x someone else's, p own pending; each
// confirmed one takes the next seq.
QList<Message> feed(const char *kinds, std::optional<QString> topic = std::nullopt)
{
    QList<Message> messages;
    qint64 seq = 0;
    for (const char *kind = kinds; *kind; ++kind) {
        Message message;
        // A pending message is the user's own as well, so only x makes a message someone else's.
        message.own = *kind != 'x';
        message.decrypted = true;
        message.payload.text = u"текст"_s;
        message.payload.topic = topic;
        // A pending message keeps seq 0 and is known by its place in the list instead: in "xxp"
        // the p becomes out-2 and uses up no seq. The seqs start from 1 in each call, so tests
        // that join two feeds renumber one of them.
        if (*kind == 'p')
            message.outboxId = u"out-"_s + QString::number(messages.size());
        else
            message.seq = ++seq;
        messages.append(message);
    }
    return messages;
}

ChatViewModel modelOf(QList<Message> messages, CursorMap cursors = {},
                      std::optional<QString> view = std::nullopt)
{
    ChatViewModel model;
    model.setCursors(std::move(cursors));
    model.setView(std::move(view));
    // The sender's device id serves as the author key, so two messages with the same id count as
    // written by one author.
    model.setMessages(std::move(messages), [](const Message &m) { return m.senderDeviceId; });
    // setMessages leaves the view's part alone; without this step the visible messages and their
    // keys would not follow the new list. It runs last because it needs both the messages and the
    // view.
    model.deriveView();
    return model;
}

Message pinOf(qint64 seq, std::optional<qint64> target)
{
    Message message;
    message.seq = seq;
    message.decrypted = true;
    // With no target the payload is still there but names no message, which is how an unpin is
    // written.
    message.payload.pin = PinPayload{target};
    return message;
}

TEST(ChatViewModel, firstUnreadIndexFollowsTheCursorsElseTheOpenersCount)
{
    struct Case
    {
        const char *name;
        const char *kinds;
        CursorMap cursors;
        std::optional<qint64> hint;
        std::optional<QString> view;
        std::optional<qsizetype> expected;
    };
    // The expected value is an index into the visible list, not a seq. In "xxoxx" with the cursor
    // at 2, seq 3 is own, so seq 4 at index 3 is the first unread. Without cursors the hint is
    // counted back from the end: 4 in "xoxoxx" reaches index 2, while 3 in "xooxx" also reaches
    // index 2, which is own, so the answer moves on to 3. In "xxpp" the two pending messages are
    // passed over, and a hint of 1 lands on index 1.
    const Case cases[] = {
        {"the first message of another past the general cursor", "xxoxx", {{u""_s, 2}}, {}, {}, 3},
        {"own messages are never unread", "xxoo", {{u""_s, 2}}, 5, {}, std::nullopt},
        {"the cursor of all topics raises the general one", "xxxx", {{u""_s, 1}, {u"*"_s, 3}}, {},
         {}, 3},
        {"without cursors the count goes back over own messages too", "xoxoxx", {}, 4, {}, 2},
        {"the count ends on own messages: the first unread is not own", "xooxx", {}, 3, {}, 3},
        {"a count beyond the messages starts at the oldest", "oxx", {}, 9, {}, 1},
        {"pending messages are not counted", "xxpp", {}, 1, {}, 1},
        {"no count, nothing unread", "xxx", {}, std::nullopt, {}, std::nullopt},
        {"a count of 0", "xxx", {}, 0, {}, std::nullopt},
        {"a topic view has no count to go by", "xxx", {}, 2, u""_s, std::nullopt},
    };
    for (const Case &c : cases) {
        // No layout is made here: the index depends only on the messages, the cursors, the view
        // and the hint.
        const ChatViewModel model = modelOf(feed(c.kinds), c.cursors, c.view);
        EXPECT_EQ(model.firstUnreadIndex(c.hint), c.expected) << c.name;
    }
}

TEST(ChatViewModel, theSplitStaysWhereTheLayoutPutItUntilTheNextLayout)
{
    struct Case
    {
        const char *name;
        const char *kinds;
        CursorMap cursors;
        std::optional<qint64> hint;
        bool hintCounts;
        bool hasUnread;
        qsizetype splitIndex;
    };
    // The divider and the split are separate results. For "ooo" with a hint of 2 no message of
    // another is found, so the split goes after the last row, at 3, yet the divider shows because
    // the hint still counts. With hintCounts false the split is the same 3 and the divider is
    // gone.
    const Case cases[] = {
        {"split before the first unread", "xxxx", {{u""_s, 2}}, {}, true, true, 2},
        {"all read: split after the last", "xxxx", {{u""_s, 4}}, {}, true, false, 4},
        {"no cursors, the count counts before the first refresh", "xxx", {}, 1, true, true, 2},
        {"a count that finds no message still shows the divider", "ooo", {}, 2, true, true, 3},
        {"after the first refresh the count no longer sets the divider", "ooo", {}, 2, false,
         false, 3},
        {"a read-only chat without cursors splits after the last", "xxx", {}, {}, false, false, 3},
    };
    for (const Case &c : cases) {
        ChatViewModel model = modelOf(feed(c.kinds), c.cursors);
        model.layoutList(c.hint, c.hintCounts);
        EXPECT_EQ(model.layout().hasUnread, c.hasUnread) << c.name;
        EXPECT_EQ(model.layout().splitIndex, c.splitIndex) << c.name;
        // A fresh model has generation 0, so the first layout carries 1.
        EXPECT_EQ(model.layout().generation, 1) << c.name;

        // Messages arriving later go below the split, which does not move.
        QList<Message> more = model.allMessages() + feed("xx");
        // The added feed starts again from seq 1, so its two messages get seqs above the loaded
        // ones; otherwise they would repeat seqs that are already in the chat.
        more[more.size() - 2].seq = 100;
        more.last().seq = 101;
        model.setMessages(more, model.authorKeyOf());
        model.deriveView();
        EXPECT_EQ(model.layout().splitIndex, c.splitIndex) << c.name;
        EXPECT_EQ(model.visible().size(), qsizetype(std::strlen(c.kinds)) + 2) << c.name;
    }

    // A list laid out empty keeps the first messages that come below its split.
    ChatViewModel empty = modelOf({});
    empty.layoutList(std::nullopt, false);
    EXPECT_FALSE(empty.layout().shownCap);
    empty.setMessages(feed("xx"), empty.authorKeyOf());
    empty.deriveView();
    // With nothing to show, the layout leaves the cap unset, and the first derivation that has
    // messages fills it with their number, 2. The cap then holds, so when a third message comes
    // the split stays at 2 and that message, at index 2, falls below it.
    EXPECT_EQ(empty.layout().shownCap, 2);
    empty.setMessages(feed("xxx"), empty.authorKeyOf());
    empty.deriveView();
    EXPECT_EQ(empty.layout().splitIndex, 2);
}

TEST(ChatViewModel, seenReportsCountOnlyForTheCurrentLayoutAndOnlyForward)
{
    // A general cursor of 0 makes all five messages unread. Row and seq differ by one here: index
    // 0 is seq 1.
    ChatViewModel model = modelOf(feed("xxxxx"), {{u""_s, 0}});
    model.layoutList(std::nullopt, true);
    const int generation = model.layout().generation;
    // A report gives one seq, the largest among its rows: rows 1 and 2 hold seqs 2 and 3, so the
    // result is 3. The next report reaches only seq 2 and yields nothing.
    EXPECT_EQ(model.takeSeen(generation, {1, 2}), 3);
    EXPECT_EQ(model.takeSeen(generation, {0, 1}), std::nullopt) << "behind what was seen";
    EXPECT_EQ(model.takeSeen(generation - 1, {4}), std::nullopt) << "an older list's report";
    EXPECT_EQ(model.takeSeen(generation, {-1, 17}), std::nullopt) << "indices out of range";
    model.layoutList(std::nullopt, true);
    // The new layout raised the generation by one and set the seen mark back, so seq 1 counts
    // again although 3 was seen before.
    EXPECT_EQ(model.takeSeen(generation + 1, {0}), 1) << "a new layout starts the seen mark anew";
}

TEST(ChatViewModel, unreadCountsWaitForTheGeneralCursor)
{
    QList<Message> messages = feed("xxox");
    // The second message, seq 2, turns into a reaction, which leaves seqs 1 and 4 as plain
    // messages of someone else.
    messages[1].payload.reaction = ReactionPayload{1, u"👍"_s};
    ChatViewModel model = modelOf(messages);
    EXPECT_EQ(model.unreadCount(), 0);
    EXPECT_EQ(model.chatUnreadCount(), std::nullopt);
    // The counts follow the new cursors at once, with no further deriveView.
    model.setCursors({{u""_s, 0}});
    EXPECT_EQ(model.unreadCount(), 2) << "a reaction and an own message are not unread";
    EXPECT_EQ(model.chatUnreadCount(), 2);
}

TEST(ChatViewModel, aTopicViewShowsItsPlainMessagesWithTheirKeys)
{
    Message create;
    create.seq = 1;
    create.decrypted = true;
    create.payload.topicOp = TopicOp{TopicAction::create, u"t"_s, u"Поход"_s};
    QList<Message> messages{create};
    for (Message message : feed("xxp", u"t"_s)) {
        // The create operation holds seq 1, so the topic's two confirmed messages move to 2 and 3.
        // The pending one must keep 0, or it would look confirmed.
        if (message.seq != 0)
            message.seq += 1;
        messages.append(message);
    }
    messages.append(feed("x").first());
    // This message has no topic, so it belongs to the general one, whose id is empty.
    messages.last().seq = 9;

    const ChatViewModel topic = modelOf(messages, {}, u"t"_s);
    ASSERT_EQ(topic.visible().size(), 3);
    EXPECT_EQ(topic.visibleTopics(), QStringList({u"t"_s, u"t"_s, u"t"_s}));
    EXPECT_EQ(topic.keyIndex().value(u"seq-3"_s), 1);
    EXPECT_EQ(topic.keyIndex().value(u"out-2"_s), 2);
    // Topics are looked up over the whole chat: seq 9 is found although the view of t does not
    // show it.
    EXPECT_EQ(topic.topicOfSeq(9), u""_s);
    EXPECT_EQ(topic.topicOfSeq(50), std::nullopt);

    const ChatViewModel all = modelOf(messages);
    EXPECT_EQ(all.visible().size(), 4) << "the topic operation is no bubble";
    EXPECT_EQ(modelOf(messages, {}, u""_s).visible().size(), 1);
}

TEST(ChatViewModel, thePinnedSeqIsTheLastPinOfAShownMessage)
{
    Message deleted = feed("x").first();
    deleted.seq = 2;
    deleted.deleted = true;
    Message unreadable = feed("x").first();
    unreadable.seq = 3;
    unreadable.decrypted = false;
    // The base holds seq 1 as the only message that can be pinned; 2 is deleted and 3 is
    // unreadable.
    const QList<Message> base = feed("x") + QList<Message>{deleted, unreadable};
    struct Case
    {
        const char *name;
        QList<Message> pins;
        std::optional<qint64> expected;
    };
    // The last pin alone decides. When it names the deleted seq 2, the result is none and does not
    // fall back to the earlier pin of seq 1, whereas a pin of 3 followed by one of 1 gives 1.
    const Case cases[] = {
        {"a pin", {pinOf(10, 1)}, 1},
        {"an unpin after a pin", {pinOf(10, 1), pinOf(11, std::nullopt)}, std::nullopt},
        {"the later pin wins", {pinOf(10, 3), pinOf(11, 1)}, 1},
        {"a deleted message", {pinOf(10, 1), pinOf(11, 2)}, std::nullopt},
        {"an unreadable message", {pinOf(10, 3)}, std::nullopt},
        {"a message not loaded", {pinOf(10, 7)}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(currentPinnedSeq(base + c.pins), c.expected) << c.name;
    EXPECT_EQ(modelOf(base + QList<Message>{pinOf(10, 1)}).pinnedMessage(), base[0]);
}

TEST(ChatViewModel, theSignatureChangesWithWhatTheListShows)
{
    Message message = feed("x").first();
    message.payload.reaction = ReactionPayload{4, u"🔥"_s};
    message.payload.edit = EditPayload{3, u"новый"_s};
    Message pending = feed("p").first();
    pending.held = true;
    // In the first part, 5 is the length of the text, 0 the number of files, and the emoji and the
    // edit's target 3 close it; the reaction's target 4 does not appear. A pending message has seq
    // 0, so its outbox id tells it apart.
    EXPECT_EQ(listSignature({message, pending}),
              u"1.falsetruefalse..5.0.🔥.3|0.falsetruetrue.out-0.5.0.."_s);

    const std::function<void(Message &)> changes[] = {
        [](Message &m) { m.deleted = true; },
        [](Message &m) { m.decrypted = false; },
        [](Message &m) { m.payload.text += u"!"_s; },
        [](Message &m) { m.payload.files.append(AttachmentRecord{}); },
        [](Message &m) { m.payload.reaction->emoji = u"👍"_s; },
        [](Message &m) { m.payload.edit->to = 2; },
    };
    for (const auto &change : changes) {
        // Each change is made on a fresh copy, so each has to alter the signature by itself.
        Message changed = message;
        change(changed);
        EXPECT_NE(listSignature({changed}), listSignature({message}));
    }
}

TEST(ChatViewModel, theListAreaFollowsTheLoadAndTheSplit)
{
    using Kind = ChatListArea::Kind;
    struct Case
    {
        const char *name;
        const char *kinds;
        bool laidOut;
        std::optional<qint64> hint;
        ListAreaStatus status;
        ChatListArea expected;
    };
    // The values are refreshing, firstRefreshDone, offlineNote and the opener's unread count.
    const ListAreaStatus loading{true, false, false, 3};
    const ListAreaStatus done{false, true, false, {}};
    const ListAreaStatus offline{false, true, true, 3};
    // An expected {} is the default area: progress, with no divider and no note. In the case of
    // "oo" with a hint of 3 the divider is set but no message of another stands below the split,
    // so the loading note shows while the refresh runs.
    const Case cases[] = {
        {"loading with nothing stored", "", false, {}, loading, {}},
        {"messages not laid out yet", "xx", false, {}, loading, {}},
        {"an empty chat", "", true, {}, done, {Kind::empty}},
        {"waiting for the count's messages", "oo", true, 3, loading,
         {Kind::messages, true, FeedNote::loading, false}},
        {"new messages of others below the split", "xxx", true, 1, done,
         {Kind::messages, true, std::nullopt, true}},
        {"offline with the divider", "xx", true, 1, offline,
         {Kind::messages, true, FeedNote::offline, false}},
        {"all read", "xx", true, {}, done, {Kind::messages, false, std::nullopt, true}},
    };
    for (const Case &c : cases) {
        ChatViewModel model = modelOf(feed(c.kinds));
        // Without a layout the area stays at progress even when messages are present.
        if (c.laidOut)
            model.layoutList(c.hint, true);
        EXPECT_EQ(chatListArea(model, c.status), c.expected) << c.name;
    }
}

TEST(ChatViewModel, anEditGivesTheTextAndFormatsShown)
{
    QList<Message> messages = feed("xx");
    // Both messages get the same device id, so the edit comes from the author of the message it
    // changes.
    messages[0].senderDeviceId = u"d"_s;
    messages[1].senderDeviceId = u"d"_s;
    messages[1].payload.edit = EditPayload{1, u"исправлено"_s};
    messages[1].payload.text = u"исправлено"_s;
    messages[1].payload.formats = {FormatSpan{0, 3, FormatStyle::bold}};
    const ChatViewModel model = modelOf(messages);
    EXPECT_EQ(model.effectiveText(messages[0]), u"исправлено"_s);
    // The formats come from the message that carries the edit, not from the one being edited.
    EXPECT_EQ(model.effectiveFormats(messages[0]), messages[1].payload.formats);
    // A pending message has no seq that an edit could name, so its own text is shown.
    EXPECT_EQ(model.effectiveText(feed("p").first()), u"текст"_s);
}

} // namespace
} // namespace kiveta
