/*
 * Checks the steps that build an outgoing message, first one by one and then together through
 * newMessagePayload. The first tests feed plain values to the trimming, topic, link preview and
 * emoji key functions. The last one builds payloads with attachments of chosen preview sizes and
 * compares what was sent with the share previewBudgetPerAttachment allows. It needs a real picture
 * on disk, because a preview over its share is made again.
 */
#include "app/ui/chat/composer/outgoing_message.h"

#include "app/ui/chat/composer/chat_sender.h"

#include "app/model/message_body.h"
#include "app/testing/run_task.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using S = FormatStyle;
using kiveta::testing::runTask;

TEST(OutgoingMessage, trimmingKeepsTheSpansOnTheirCharacters)
{
    struct Case
    {
        const char *name;
        ComposerContent content;
        ComposerContent expected;
    };
    const QString u = QStringLiteral("u");
    // In the first row two leading blanks are cut, so bold moves from 2 to 0 and code from 11 to
    // 9. The second row's mention would start at -1, and the third one's would end at 6 in a text
    // of 5, so both go. In the last row the quote shrinks to nothing together with the text.
    const Case cases[] = {
        {"blanks at both ends",
         {QStringLiteral("  жирный и код \n"), {{2, 6, S::bold}, {11, 3, S::code}}, {{u, 2, 6}}},
         {QStringLiteral("жирный и код"), {{0, 6, S::bold}, {9, 3, S::code}}, {{u, 0, 6}}}},
        {"a mention reaching into the blanks is dropped",
         {QStringLiteral(" @анна "), {}, {{u, 0, 6}}},
         {QStringLiteral("@анна"), {}, {}}},
        {"a mention past the trimmed end is dropped",
         {QStringLiteral("@анна  "), {}, {{u, 0, 6}}},
         {QStringLiteral("@анна"), {}, {}}},
        {"only blanks", {QStringLiteral(" \n "), {{0, 3, S::quote}}, {{u, 0, 1}}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimComposer(c.content), c.expected);
    }
}

TEST(OutgoingMessage, aNewMessageGoesToTheTopicOfWhatItAnswers)
{
    TopicsState topics;
    topics.topics = {{QStringLiteral("hike"), QStringLiteral("Поход"), QStringLiteral("⛺")},
                     {QStringLiteral("gone"), QStringLiteral("Старое"), {}, false, true}};
    // Names no topic in its payload, so only seqTopics can place it in "hike". The two copies
    // below have seqs absent from that map and are placed by the topic their payload names.
    Message inHike;
    inHike.seq = 5;
    Message namingGone = inHike;
    namingGone.seq = 6;
    namingGone.payload.topic = QStringLiteral("gone");
    Message namingHike = namingGone;
    namingHike.seq = 7;
    namingHike.payload.topic = QStringLiteral("hike");
    const QHash<qint64, QString> seqTopics{{5, QStringLiteral("hike")}};
    const std::optional<QString> none;
    struct Case
    {
        const char *name;
        TopicChoice choice;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"the view on screen",
         {false, QStringLiteral("hike"), {}, topics, seqTopics},
         QStringLiteral("hike")},
        {"the general topic is none", {false, QString(), {}, topics, seqTopics}, none},
        {"a reply from all messages",
         {false, none, inHike, topics, seqTopics},
         QStringLiteral("hike")},
        {"a reply from the general topic",
         {false, QString(), inHike, topics, seqTopics},
         QStringLiteral("hike")},
        {"a reply to an unlisted message of a known topic",
         {false, none, namingHike, topics, {}},
         QStringLiteral("hike")},
        {"a reply to a message of a hidden topic", {false, none, namingGone, topics, {}}, none},
        {"a nested topic screen keeps its topic",
         {true, QStringLiteral("hike"), namingGone, topics, {}},
         QStringLiteral("hike")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topicForNewMessage(c.choice), c.expected);
    }
    EXPECT_EQ(topicHintFor(topics, QStringLiteral("hike")),
              (TopicHint{QStringLiteral("Поход"), QStringLiteral("⛺")}));
    EXPECT_EQ(topicHintFor(topics, QStringLiteral("unknown")), std::nullopt);
}

TEST(OutgoingMessage, theLinkPreviewGoesOnlyWhileItsLinkIsInTheText)
{
    LinkPreview preview;
    preview.url = QUrl(QStringLiteral("https://example.org/a"));
    preview.title = QStringLiteral("Страница");
    // The full stop after the address must not count as part of the link, or the preview would be
    // lost.
    EXPECT_EQ(linkPreviewFor(QStringLiteral("см. https://example.org/a."), preview), preview);
    EXPECT_EQ(linkPreviewFor(QStringLiteral("ссылку убрали"), preview), std::nullopt);
    EXPECT_EQ(linkPreviewFor(QStringLiteral("https://example.org/a"), LinkPreview{preview.url}),
              std::nullopt)
        << "a preview that says nothing";
}

TEST(OutgoingMessage, anAnimatedEmojiIsKeyedByItsCodePoints)
{
    EXPECT_EQ(animationKey(QStringLiteral("👍🏻")), QStringLiteral("1f44d_1f3fb"));
    EXPECT_EQ(animationKey(QStringLiteral("❤")), QStringLiteral("2764"));
}

// A noisy picture, so its JPEG previews have real sizes.
QString noisyPhoto(const QTemporaryDir &dir)
{
    QImage image(640, 480, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    image.save(path);
    return path;
}

// The two previews are filled differently, 'j' for the pending attachment and 'p' for the uploaded
// record, so a check can tell which one was sent.
PendingAttachment uploadedPhoto(const QString &file, qsizetype previewBytes)
{
    AttachmentRecord record;
    record.storageKey = QStringLiteral("k");
    record.name = QStringLiteral("photo.jpg");
    record.mime = QStringLiteral("image/jpeg");
    record.size = 1000;
    record.preview = QByteArray(5, 'p');
    return {file, record.name, QByteArray(previewBytes, 'j'), record, false};
}

TEST(OutgoingMessage, previewsShareWhatTheWholePayloadLeavesOfTheBodyLimit)
{
    QTemporaryDir dir;
    const QString photo = noisyPhoto(dir);

    // Four photos beside a short text: 3/4 of the room is over the cap, so each may take 8192.
    const QList<PendingAttachment> four{uploadedPhoto(photo, 8192), uploadedPhoto(photo, 9000),
                                        uploadedPhoto(photo, 100), uploadedPhoto(photo, 8000)};
    const MessagePayload small = runTask(newMessagePayload({}, {QStringLiteral("фото")}, four));
    ASSERT_EQ(small.files.size(), 4);
    // Exactly 8192 bytes still fit: the share is an inclusive limit.
    EXPECT_EQ(small.files[0].preview, four[0].preview);
    ASSERT_TRUE(small.files[1].preview);
    EXPECT_LE(small.files[1].preview->size(), 8192) << "made again within its share";
    // The JPEG start marker. The filler bytes have none, so this preview was really encoded anew
    // and not just cut short.
    EXPECT_TRUE(small.files[1].preview->startsWith("\xff\xd8"));
    EXPECT_EQ(small.files[2].preview, four[2].preview);

    // A text that fills the body leaves no room at all.
    const MessagePayload full = runTask(newMessagePayload(
        {}, {QString(kMaxMessageBodyBytes, QLatin1Char('x'))}, {uploadedPhoto(photo, 10)}));
    // Not even the uploaded record's own 5-byte preview may be sent when there is no room.
    EXPECT_EQ(full.files[0].preview, std::nullopt);

    // The spans, the topic and its hint count too: without them this preview would fit its
    // share, with them it is made again.
    ChatSendInput inTopic;
    inTopic.currentView = QStringLiteral("hike");
    inTopic.topics.topics = {{QStringLiteral("hike"), QString(2000, QChar(0x0416)), {}}};
    QList<FormatSpan> spans;
    // 300 spans of one character with a gap of one between them, so merging spans that touch
    // cannot reduce their number.
    for (int at = 0; at < 600; at += 2)
        spans.append({at, 1, S::bold});
    const ComposerContent content{QString(3000, QLatin1Char('y')), spans, {}};
    MessagePayload bare;
    bare.text = content.text;
    bare.files = {*uploadedPhoto(photo, 0).uploaded};
    // The budget is worked out from a payload without previews, so the record's own one must go
    // before encoding.
    bare.files[0].preview.reset();
    const qsizetype bareBudget = previewBudgetPerAttachment(encodeMessagePayload(bare).size(), 1);
    // The preview is exactly as large as the text and the file record alone would allow, so it is
    // kept only if the spans and the topic are left out of the count.
    const MessagePayload sent =
        runTask(newMessagePayload(inTopic, content, {uploadedPhoto(photo, bareBudget)}));
    // Takes the real budget from the message that was sent, with the preview removed again.
    MessagePayload withoutPreview = sent;
    withoutPreview.files[0].preview.reset();
    const qsizetype budget =
        previewBudgetPerAttachment(encodeMessagePayload(withoutPreview).size(), 1);
    // Guards the checks below: if both budgets reached the cap they would be equal, and the
    // preview would rightly stay as it was.
    ASSERT_LT(budget, bareBudget);
    ASSERT_TRUE(sent.topicHint);
    EXPECT_NE(sent.files[0].preview, QByteArray(bareBudget, 'j'));
    // A preview left out altogether counts as 0 bytes and passes too.
    EXPECT_LE(sent.files[0].preview.value_or(QByteArray()).size(), budget);
}

} // namespace
} // namespace kiveta
