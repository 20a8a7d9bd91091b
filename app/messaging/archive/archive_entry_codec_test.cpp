/*
 * Pins down the bytes of an archive entry and the rules for reading them back. The tests start
 * from one sample message: they compare its encoding with JSON built by hand, send variants of it
 * through encoding and decoding, and give the decoder entries it must refuse. The last test sorts
 * messages into those worth archiving and those that are not.
 */
#include "app/messaging/archive/archive_entry_codec.h"

#include "app/model/message_body.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiveta;

namespace {

Message sample()
{
    Message message;
    message.groupId = QStringLiteral("чат-1");
    message.seq = 42;
    message.senderDeviceId = QStringLiteral("dev-7");
    message.own = true;
    // The time ends in 123 ms and 999 microseconds. Rounding to the nearest millisecond would give
    // 124, so an expected 123 proves that it is rounded down.
    message.time = Micros(std::chrono::microseconds(1'700'000'000'123'999));
    message.payload.text = QStringLiteral("привет");
    message.decrypted = true;
    return message;
}

// Puts version byte 1 in front and takes the text as it is, so a test can pass JSON that is broken
// or of the wrong shape.
QByteArray entryWith(const std::string &json)
{
    return QByteArray(1, '\1') + QByteArray::fromStdString(json);
}

std::string payloadBase64(const MessagePayload &payload)
{
    return encodeMessagePayload(payload).toBase64().toStdString();
}

} // namespace

TEST(ArchiveEntryCodec, WritesTheVersionByteAndTheKeysInOrder)
{
    const Message message = sample();
    const std::string expected =
        R"({"g":"чат-1","s":42,"d":"dev-7","m":true,"t":1700000000123,"b":")" +
        payloadBase64(message.payload) + R"("})";
    // Compares every byte, so a changed key order, an added space or an escaped Cyrillic letter in
    // the chat id would fail.
    EXPECT_EQ(encodeArchiveEntry(message), entryWith(expected));
}

TEST(ArchiveEntryCodec, RoundsTimesDownToTheMillisecond)
{
    // The negative cases matter most: rounding down moves them away from zero. -1 microsecond
    // becomes -1 ms and -1'001 becomes -2, where plain integer division would give 0 and -1.
    const struct
    {
        qint64 micros;
        qint64 millis;
    } cases[] = {{1'999, 1}, {0, 0}, {-1, -1}, {-1'000, -1}, {-1'001, -2}, {-1'500, -2}};
    for (const auto &c : cases) {
        Message message = sample();
        message.time = Micros(std::chrono::microseconds(c.micros));
        const auto decoded = decodeArchiveEntry(encodeArchiveEntry(message));
        ASSERT_TRUE(decoded) << c.micros;
        EXPECT_EQ(toMillis(decoded->time), c.millis) << c.micros;
        EXPECT_EQ(decoded->time, fromMillis(c.millis)) << c.micros;
    }
}

TEST(ArchiveEntryCodec, ReadsBackWhatItWrote)
{
    Message message = sample();
    message.own = false;
    message.payload.sticker = QStringLiteral("кот");
    message.payload.replyTo = 40;
    const auto decoded = decodeArchiveEntry(encodeArchiveEntry(message));
    ASSERT_TRUE(decoded);
    Message expected = message;
    // The time is the one field that changes on the way, losing its 999 microseconds; everything
    // else must come back equal.
    expected.time = fromMillis(1'700'000'000'123);
    EXPECT_EQ(*decoded, expected);
}

TEST(ArchiveEntryCodec, RefusesAnythingButTheExactForm)
{
    const std::string body = payloadBase64(sample().payload);
    const auto with = [&](const std::string &fields) { return entryWith("{" + fields + "}"); };
    // The valid remainder of an entry, from "d" to "b". The cases that append it differ from a
    // good entry only in "g" or "s", so the refusal must come from there.
    const std::string rest = R"("d":"x","m":false,"t":5,"b":")" + body + "\"";
    const QByteArray refused[] = {
        QByteArray(),
        QByteArray("\2{}"),
        QByteArray(1, char(200)) + "layout",
        entryWith("not json"),
        entryWith("[1,2]"),
        with(R"("s":1,)" + rest),           // no "g"
        with(R"("g":"g","s":1.0,)" + rest), // seq not an integer
        with(R"("g":"g","s":"1",)" + rest),
        with(R"("g":"g","s":-1,)" + rest),
        with(R"("g":"g","s":1,"d":"x","m":1,"t":5,"b":")" + body + "\""),
        with(R"("g":"g","s":1,"d":"x","m":false,"t":5.5,"b":")" + body + "\""),
        with(R"("g":"g","s":1,"d":"x","m":false,"t":5,"b":"@@@@"})"),
        // base64url is not standard base64
        with(R"("g":"g","s":1,"d":"x","m":false,"t":5,"b":")" +
             QByteArray(encodeMessagePayload(MessagePayload{.text = QStringLiteral("?\?\?>>>")}))
                 .toBase64(QByteArray::Base64UrlEncoding)
                 .toStdString() +
             "\""),
        // a payload without its version byte
        with(R"("g":"g","s":1,"d":"x","m":false,"t":5,"b":")" +
             QByteArray("plain").toBase64().toStdString() + "\""),
        with(R"("g":"g","s":1,"d":"x","m":false,"t":5,"b":")" +
             QByteArray("\1{broken").toBase64().toStdString() + "\""),
    };
    for (const QByteArray &bytes : refused)
        EXPECT_FALSE(decodeArchiveEntry(bytes)) << bytes.toStdString();

    // Keys in another order and malformed UTF-8 still read: the bytes are the sender's own.
    const auto taken = decodeArchiveEntry(
        with(R"("b":")" + body + R"(","t":5,"m":false,"d":"x)" + "\xff" + R"(","s":1,"g":"g")"));
    ASSERT_TRUE(taken);
    // The byte 0xFF cannot occur in UTF-8. It is read as U+FFFD, and the x before it and the
    // fields after it survive.
    EXPECT_EQ(taken->senderDeviceId, QStringLiteral("x\uFFFD"));
    EXPECT_EQ(taken->payload, sample().payload);
}

TEST(ArchiveEntryCodec, ArchivesWhatAnyDeviceCanShow)
{
    // The first change does nothing, so the plain text sample is itself a case. The others replace
    // the whole payload, which shows that their one field is enough without any text.
    const std::function<void(Message &)> kept[] = {
        [](Message &) {},
        [](Message &m) { m.payload = MessagePayload{.sticker = QStringLiteral("кот")}; },
        [](Message &m) {
            m.payload = MessagePayload{.place = PlacePayload{55.7, 37.6}};
        },
        [](Message &m) {
            m.payload = MessagePayload{.track = TrackPayload{.name = QStringLiteral("утро")}};
        },
        [](Message &m) {
            m.payload = MessagePayload{.reaction = ReactionPayload{3, QStringLiteral("👍")}};
        },
    };
    for (const auto &change : kept) {
        Message message = sample();
        change(message);
        EXPECT_TRUE(isArchivable(message));
    }
    // A link preview or a topic hint without text is not enough to keep a message. The last two
    // cases leave the text in place, so the flag alone decides.
    const std::function<void(Message &)> skipped[] = {
        [](Message &m) { m.payload = {}; },
        [](Message &m) {
            m.payload = MessagePayload{
                .link = LinkPreview{.url = QUrl(QStringLiteral("https://a.example"))}};
        },
        [](Message &m) {
            m.payload = MessagePayload{.topicHint = TopicHint{QStringLiteral("тема")}};
        },
        [](Message &m) { m.deleted = true; },
        [](Message &m) { m.decrypted = false; },
    };
    for (const auto &change : skipped) {
        Message message = sample();
        change(message);
        EXPECT_FALSE(isArchivable(message));
    }
}
