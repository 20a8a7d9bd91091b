/*
 * Checks what buildRow works out for the rows of a chat, with a ChatFixture holding the messages,
 * topics, edits and reactions that the row context reads. A test fills the fixture, builds rows by
 * their position among the shown messages and compares fields of the resulting BubbleInput.
 * Several tests then change the context or the shown messages and build again, so the order of
 * statements matters: later expectations rest on the changes made above them.
 */
#include "app/ui/chat/bubble/chat_row_builder.h"

#include "app/ui/chat/bubble/chat_rows_test_support.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

using P = RunPosition;

// The expected look of one row. An empty optional means that the row must have no such header or
// label, not that the value is left unchecked.
struct RowCase
{
    // Printed with a failed expectation, since the loop's line number alone would not tell which
    // row failed.
    const char *what;
    P position;
    std::optional<QString> header;
    std::optional<QString> day;
    std::optional<QString> topic;
    bool footer;
};

} // namespace

TEST(ChatRowBuilderTest, RunsHeadersDaysTopicsAndFootersOfAGroupChat)
{
    // The messages below are laid out so that each neighbouring pair either joins or differs for
    // one main reason: the day, the author or the topic.
    ChatFixture chat;
    chat.topics.insert(QStringLiteral("t1"),
                       {QStringLiteral("t1"), QStringLiteral("Велосипеды"), QStringLiteral("🚲")});
    chat.topics.insert(QStringLiteral("t2"), {QStringLiteral("t2"), QStringLiteral("Без значка")});
    // The third topic exists in the chat but is hidden, so its message must fall back to the
    // general topic, unlike one whose topic can be shown.
    TopicRecord hidden{QStringLiteral("t3"), QStringLiteral("Скрытый")};
    hidden.hidden = true;
    chat.topics.insert(hidden.id, hidden);

    // Two devices of one person write a minute apart on the day before; they share an author key,
    // so rows 0 and 1 form one run.
    chat.add(1, QStringLiteral("dev-anna-1"), at(10, 0, -1), QStringLiteral("Привет"));
    chat.add(2, QStringLiteral("dev-anna-2"), at(10, 1, -1), QStringLiteral("С ноутбука"));
    // The same author as the row before, but on the next day: the new day alone ends the run and
    // brings the header back.
    chat.add(3, QStringLiteral("dev-anna-1"), at(9, 0), QStringLiteral("Уже утро"));
    chat.add(4, QStringLiteral("dev-boris"), at(9, 1), QStringLiteral("Доброе"));
    chat.add(5, QStringLiteral("dev-me"), at(9, 5), QStringLiteral("Всем привет"));
    // A message still in the outbox has seq 0 and is known by its outbox id. It also shifts the
    // numbering: up to here row i shows seq i + 1, and after it row i shows seq i, so row 3 is seq
    // 4 while row 7 is seq 7.
    Message &pending = chat.add(0, QStringLiteral("dev-me"), at(9, 6), QStringLiteral("Ещё"));
    pending.outboxId = QStringLiteral("out-1");
    chat.add(6, QStringLiteral("dev-gone"), at(9, 10), QStringLiteral("Я ушёл"));
    chat.add(7, QStringLiteral("dev-anna-1"), at(9, 20), QStringLiteral("Про велосипеды"))
        .payload.topic = QStringLiteral("t1");
    // A reply without a topic stays in the topic of the message it answers.
    chat.add(8, QStringLiteral("dev-anna-1"), at(9, 21), QStringLiteral("И ещё")).payload.replyTo =
        7;
    // The same author a minute later, so only the change from t1 to t2 separates this row from the
    // run before it.
    chat.add(9, QStringLiteral("dev-anna-1"), at(9, 22), QStringLiteral("Другой")).payload.topic =
        QStringLiteral("t2");
    chat.add(10, QStringLiteral("dev-anna-1"), at(9, 23), QStringLiteral("Скрыто")).payload.topic =
        QStringLiteral("t3");

    // A topic label marks a change from the row above. Row 0 stands in the general topic and has
    // none, row 7 enters t1 and is labelled, row 8 inherits t1 and is not, and row 10 returns to
    // the general topic from t2 and is labelled again.
    const QList<RowCase> cases{
        {"first of a run",
         P::first,
         QStringLiteral("Анна Смирнова"),
         QStringLiteral("Вчера"),
         {},
         false},
        {"another device of the same person", P::last, {}, {}, {}, true},
        {"the same person after midnight",
         P::alone,
         QStringLiteral("Анна Смирнова"),
         QStringLiteral("Сегодня"),
         {},
         true},
        {"an alias is shown", P::alone, QStringLiteral("Боря"), {}, {}, true},
        {"own", P::first, {}, {}, {}, false},
        {"own, still pending", P::last, {}, {}, {}, true},
        {"a former member", P::alone, QStringLiteral("Бывший участник"), {}, {}, true},
        {"into a topic",
         P::first,
         QStringLiteral("Анна Смирнова"),
         {},
         QStringLiteral("🚲 Велосипеды"),
         false},
        {"a reply stays in the topic", P::last, {}, {}, {}, true},
        {"a topic without emoji",
         P::alone,
         QStringLiteral("Анна Смирнова"),
         {},
         QStringLiteral("Без значка"),
         true},
        {"a hidden topic is the general one",
         P::alone,
         QStringLiteral("Анна Смирнова"),
         {},
         QStringLiteral("Общее"),
         true},
    };
    // Case i describes row i, so a message added above needs a case at the same place. A mismatch
    // ends the test here, before the loop pairs rows with the wrong cases.
    ASSERT_EQ(cases.size(), chat.visible.size());
    for (int i = 0; i < cases.size(); ++i) {
        const RowCase &expected = cases[i];
        const BubbleInput row = buildRow(chat.context, i);
        EXPECT_EQ(row.runPosition, expected.position) << expected.what;
        // The name is lifted into an optional, so a missing header compares equal to an empty
        // expectation instead of being dereferenced.
        EXPECT_EQ(row.senderHeader ? std::optional(row.senderHeader->name) : std::nullopt,
                  expected.header)
            << expected.what;
        EXPECT_EQ(row.dayLabel, expected.day) << expected.what;
        EXPECT_EQ(row.topicLabel, expected.topic) << expected.what;
        EXPECT_EQ(row.showFooter, expected.footer) << expected.what;
        // The toggle belongs to the last row of a run of several. A row standing alone shows its
        // footer too, but has no other times to open.
        EXPECT_EQ(row.footerToggle, expected.position == P::last) << expected.what;
        EXPECT_TRUE(row.groupChat);
    }

    // The header carries both names: the alias is what the row shows, while the person's own name
    // stays available beside it.
    const BubbleInput boris = buildRow(chat.context, 3);
    EXPECT_EQ(boris.senderHeader->ownDisplayName, QStringLiteral("Борис"));
    EXPECT_EQ(boris.senderHeader->memberUserId, QStringLiteral("user-boris"));
    // With no member behind the device, the author id falls back to the device id and there is no
    // user id to open.
    const BubbleInput gone = buildRow(chat.context, 6);
    EXPECT_EQ(gone.senderHeader->authorId, QStringLiteral("dev-gone"));
    EXPECT_EQ(gone.senderHeader->memberUserId, std::nullopt);
    EXPECT_EQ(buildRow(chat.context, 4).authorName, QStringLiteral("Вы"));
    EXPECT_EQ(buildRow(chat.context, 5).key, QStringLiteral("out-1"));

    // The times of a whole run open from its last row; a topic view has no topic chips.
    chat.context.openTimesKey = QStringLiteral("seq-2");
    // seq-2 is row 1, the last of the run of rows 0 and 1. Row 0 had no footer in the table above
    // and gains one only through this key.
    EXPECT_TRUE(buildRow(chat.context, 0).showFooter);
    chat.context.currentView = QStringLiteral("t1");
    EXPECT_EQ(buildRow(chat.context, 7).topicLabel, std::nullopt);

    // The topics the screen carries for its rows win over the rows' own reading.
    chat.context.currentView.reset();
    // One entry for each shown message, in the same order; the context keeps only a pointer, so
    // the list has to outlive the builds below.
    QStringList carried(chat.visible.size(), QString());
    carried[1] = QStringLiteral("t2");
    chat.context.visibleTopics = &carried;
    // Row 0 now carries the general topic and row 1 carries t2, so the run that joined them in the
    // table above is split.
    EXPECT_EQ(buildRow(chat.context, 0).runPosition, P::alone);
    EXPECT_EQ(buildRow(chat.context, 1).topicLabel, QStringLiteral("Без значка"));
    // Message 7 itself names t1, but the list carries the general topic for it and for row 6, so
    // nothing changes between them and no label appears.
    EXPECT_EQ(buildRow(chat.context, 7).topicLabel, std::nullopt);
}

TEST(ChatRowBuilderTest, ADirectChatHasNoSenderHeadersAndTheDayLabelsFollowTheCalendar)
{
    ChatFixture chat;
    chat.context.direct = true;
    chat.context.now = at(12, 0, 1); // 11 March
    // The fixture's day 0 is 10 March 2026, so 400 days earlier is 3 February 2025. The next
    // message is two minutes later and already belongs to 4 February.
    chat.add(1, QStringLiteral("dev-anna-1"), at(23, 59, -400), QStringLiteral("давно"));
    chat.add(2, QStringLiteral("dev-anna-1"), at(0, 1, -399), QStringLiteral("на другой день"));
    chat.add(3, QStringLiteral("dev-anna-1"), at(23, 59), QStringLiteral("вчера"));
    // Exactly midnight counts as the new day: one minute after the message before it, this one is
    // today's while that one is yesterday's.
    chat.add(4, QStringLiteral("dev-anna-1"), at(0, 0, 1), QStringLiteral("сегодня"));
    const QList<std::optional<QString>> days{QStringLiteral("3 февраля 2025"),
                                             QStringLiteral("4 февраля 2025"),
                                             QStringLiteral("Вчера"), QStringLiteral("Сегодня")};
    for (int i = 0; i < days.size(); ++i) {
        const BubbleInput row = buildRow(chat.context, i);
        EXPECT_EQ(row.dayLabel, days[i]) << i;
        EXPECT_EQ(row.runPosition, RunPosition::alone) << "midnight ends a run";
        EXPECT_FALSE(row.senderHeader);
        EXPECT_FALSE(row.groupChat);
        EXPECT_FALSE(row.senderTap);
    }
    // A message of 31 December read on 1 January is yesterday's.
    chat.visible = {ChatFixture::message(
        9, QStringLiteral("dev-anna-1"),
        fromMillis(QDateTime(QDate(2025, 12, 31), QTime(22, 0), kTestZone).toMSecsSinceEpoch()),
        QStringLiteral("С наступающим"))};
    // Twelve hours apart and in different years, yet neighbouring dates. Both moments are set in
    // the test's zone, because the day boundary depends on the zone.
    chat.context.now =
        fromMillis(QDateTime(QDate(2026, 1, 1), QTime(10, 0), kTestZone).toMSecsSinceEpoch());
    EXPECT_EQ(buildRow(chat.context, 0).dayLabel, QStringLiteral("Вчера"));
}

TEST(ChatRowBuilderTest, TheLatestEditReactionsAndReplyQuotesReachTheRow)
{
    ChatFixture chat;
    // Loaded but not shown: a quote is resolved through the chat's loaded messages, so the replied
    // message needs no row of its own.
    Message photo = ChatFixture::message(1, QStringLiteral("dev-anna-2"), at(9, 0), QString());
    photo.payload.files = {ChatFixture::photo(QStringLiteral("p1"))};
    chat.loaded.append(photo);
    Message mine =
        ChatFixture::message(2, QStringLiteral("dev-me"), at(9, 1), QStringLiteral("старое"));
    chat.loaded.append(mine);
    // The edit is stored apart from the message, whose payload keeps the old text. The span covers
    // all five letters of the new text.
    chat.edits.insert(
        2,
        EditState{at(9, 30), {FormatSpan{0, 5, FormatStyle::bold}}, {}, QStringLiteral("новое")});

    chat.add(3, QStringLiteral("dev-boris"), at(10, 0), QStringLiteral("на фото")).payload.replyTo =
        1;
    chat.add(4, QStringLiteral("dev-boris"), at(10, 1), QStringLiteral("на твоё")).payload.replyTo =
        2;
    // No message with seq 99 is loaded, which gives the quote that cannot be resolved.
    chat.add(5, QStringLiteral("dev-boris"), at(10, 2), QStringLiteral("на что-то"))
        .payload.replyTo = 99;
    // The edited message joins the shown ones last and is therefore row 3, although its seq is
    // lower than those of the rows above it.
    chat.visible.append(mine);
    chat.reactions.insert(
        2, MessageReactions{{{QStringLiteral("👍"), {QStringLiteral("dev-boris")}}},
                            {{QStringLiteral("dev-boris"), at(9, 40), QStringLiteral("👍")}}});

    const BubbleInput toPhoto = buildRow(chat.context, 0);
    // Stops the test when the quote is missing, since the lines below dereference it.
    ASSERT_TRUE(toPhoto.replyQuote);
    EXPECT_EQ(toPhoto.replyQuote->name, QStringLiteral("Анна Смирнова"));
    // The quote names the person by user id, although the photo came from the second device.
    EXPECT_EQ(toPhoto.replyQuote->authorId, QStringLiteral("user-anna"));
    EXPECT_EQ(toPhoto.replyQuote->thumbnail, photo.payload.files[0].preview);
    EXPECT_EQ(toPhoto.replyQuote->text, QString())
        << "a photo without text shows only its thumbnail";
    EXPECT_TRUE(toPhoto.replyTap);

    const BubbleInput toMine = buildRow(chat.context, 1);
    EXPECT_EQ(toMine.replyQuote->name, QStringLiteral("Вы"));
    EXPECT_EQ(toMine.replyQuote->text, QStringLiteral("новое"))
        << "the quote shows the latest edit";

    const BubbleInput toMissing = buildRow(chat.context, 2);
    EXPECT_EQ(toMissing.replyQuote->name, QStringLiteral("Сообщение недоступно"));
    EXPECT_EQ(toMissing.replyQuote->text, QString());
    // There is nothing to jump to, so the quote takes no tap.
    EXPECT_FALSE(toMissing.replyTap);

    const BubbleInput edited = buildRow(chat.context, 3);
    EXPECT_EQ(edited.text, QStringLiteral("новое"));
    EXPECT_EQ(edited.formats, chat.edits[2].formats);
    ASSERT_TRUE(edited.edit);
    ASSERT_TRUE(edited.reactions);
    EXPECT_EQ(edited.reactions->byEmoji.size(), 1);
}

TEST(ChatRowBuilderTest, WhatARowOffersFollowsTheMessageAndTheChat)
{
    ChatFixture chat;
    chat.add(1, QStringLiteral("dev-me"), at(9, 0), QStringLiteral("прочитано"));
    chat.add(2, QStringLiteral("dev-me"), at(9, 1), QStringLiteral("не прочитано"));
    Message &pending = chat.add(0, QStringLiteral("dev-me"), at(9, 2), QStringLiteral("в пути"));
    pending.outboxId = QStringLiteral("out-7");
    pending.held = true;
    Message &unreadable = chat.add(3, QStringLiteral("dev-boris"), at(9, 3), QString());
    unreadable.decrypted = false;
    Message &sticker = chat.add(4, QStringLiteral("dev-boris"), at(9, 4), QStringLiteral("👍"));
    sticker.payload.sticker = QStringLiteral("1f44d");
    chat.add(5, QStringLiteral("dev-boris"), at(9, 5), QStringLiteral("🙂")).payload.sticker =
        QStringLiteral("1f642");
    // Seq 3 is Boris's message. Listing it as read shows that readers count only on own messages,
    // which row 3 checks below.
    chat.readSeqs = {1, 3};
    chat.context.retrying = [](const QString &id) { return id == QStringLiteral("out-7"); };
    chat.context.highlightedKey = QStringLiteral("seq-2");

    EXPECT_TRUE(buildRow(chat.context, 0).hasReaders);
    EXPECT_FALSE(buildRow(chat.context, 1).hasReaders);
    EXPECT_TRUE(buildRow(chat.context, 1).highlighted);
    // Row 2 is the message in the outbox. It offers no actions, yet reacting stays on, so the two
    // flags are decided separately.
    const BubbleInput held = buildRow(chat.context, 2);
    EXPECT_TRUE(held.retrying);
    EXPECT_FALSE(held.openActions) << "a message still in the outbox has no actions";
    EXPECT_TRUE(held.react);
    const BubbleInput other = buildRow(chat.context, 3);
    EXPECT_FALSE(other.hasReaders) << "only own messages have readers";
    EXPECT_FALSE(other.openActions) << "an unreadable message has no actions";
    // Rows 4 and 5 both carry a sticker key; what decides between a big emoji and plain text is
    // whether that key has an animation.
    EXPECT_TRUE(buildRow(chat.context, 4).bigEmoji);
    EXPECT_FALSE(buildRow(chat.context, 5).bigEmoji) << "a sticker without an animation is text";

    // Closing the chat for sending takes both actions and reactions from a row, even from an own
    // message that was delivered and read.
    chat.context.sendingClosed = true;
    EXPECT_FALSE(buildRow(chat.context, 0).openActions);
    EXPECT_FALSE(buildRow(chat.context, 0).react);
}
