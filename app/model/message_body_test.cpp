/*
 * Pins the byte form of message payloads from both sides. One table of payloads is encoded and
 * decoded again, exact JSON strings fix key order, rounding and omitted defaults, and a table of
 * raw bodies fixes which damage empties the whole payload and which costs only one part. Further
 * tests cover nesting depth, span clamping, label clipping, size fitting, emptiness and message
 * ids. Small helpers add or strip the version byte, so the inputs and expectations stay readable
 * JSON.
 */
#include "app/model/message_body.h"

#include "app/messaging/outbox/message_id.h"
#include "app/model/payload_json.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <ostream>

namespace kiveta {

// Failures show the payload as its JSON.
void PrintTo(const MessagePayload &payload, std::ostream *os)
{
    *os << encodeMessagePayload(payload).mid(1).toStdString();
}

namespace {

using namespace Qt::StringLiterals;

// Puts the version byte 1 in front; without it the decoder would take the JSON for plain text. The
// argument is read up to its first zero byte, so a body with a zero byte inside cannot be built
// this way.
QByteArray body(const char *json)
{
    return QByteArray(1, '\x01') + json;
}

// mid(1) drops the version byte and leaves the bare JSON for string comparison.
std::string jsonOf(const MessagePayload &payload)
{
    return encodeMessagePayload(payload).mid(1).toStdString();
}

MessagePayload textPayload(const QString &text)
{
    return MessagePayload{.text = text};
}

// Image bytes for previews and for link and place images. The tests only compare them, so they
// need not form a complete picture.
const QByteArray kJpeg = QByteArray::fromHex("ffd8ffe000104a464946");

// Fills the topic, v, u and o together, so that the round trip and the exact JSON test both cover
// all four. The final false of the topic record matters too: the exact JSON has no key for it,
// which shows that a false flag is left out.
TopicSnapshotEntry snapshotEntry()
{
    TopicSnapshotEntry entry;
    entry.topic = TopicRecord{u"t1"_s, u"Ужин"_s, u"🍝"_s, true, false};
    entry.v.title = 12;
    entry.v.closed = 14;
    entry.u = {u"hidden"_s};
    entry.o.emoji = "from elsewhere";
    return entry;
}

// One row of the round trip table. The name becomes the suffix of the generated test, so it must
// be unique in the table and consist of letters, digits or underscores, or GoogleTest rejects it.
struct RoundTrip
{
    const char *name;
    MessagePayload payload;
};

class PayloadRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(PayloadRoundTrip, readsBackWhatWasWritten)
{
    const MessagePayload &payload = GetParam().payload;
    const QByteArray bytes = encodeMessagePayload(payload);
    // Checked first and fatally: with any other first byte the decoder would return the JSON as
    // text, and the comparison below would fail for a misleading reason.
    ASSERT_EQ(bytes.front(), '\x01');
    EXPECT_EQ(decodeMessageBody(bytes), payload);
}

// Values are given already rounded as the writer rounds them; payloads with a topic operation
// or a pin are service messages on the wire.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, PayloadRoundTrip,
    testing::Values(
        RoundTrip{"text", textPayload(u"Встречаемся у вокзала 🚉"_s)},
        RoundTrip{"emptyText", MessagePayload{}},
        RoundTrip{"sticker", MessagePayload{.sticker = u"party"_s}},
        RoundTrip{"files",
                  MessagePayload{
                      .text = u"фото"_s,
                      .files = {AttachmentRecord{u"k/1"_s, QByteArray(32, '\x07'), u"IMG_1.jpg"_s,
                                                 u"image/jpeg"_s, 48213, kJpeg},
                                AttachmentRecord{u"k/2"_s, "\x01\x02", {}}}}},
        RoundTrip{"reaction", MessagePayload{.reaction = ReactionPayload{41, u"👍"_s, false}}},
        RoundTrip{"reactionWithdrawn",
                  MessagePayload{.reaction = ReactionPayload{41, u"👍"_s, true}}},
        RoundTrip{"reply", MessagePayload{.text = u"да"_s, .replyTo = 40}},
        RoundTrip{"edit", MessagePayload{.edit = EditPayload{40, u"нет, в семь"_s}}},
        RoundTrip{"spans", MessagePayload{.text = u"@Анна смотри **тут**"_s,
                                          .mentions = {MentionSpan{u"user-7"_s, 0, 5}},
                                          .formats = {FormatSpan{6, 6, FormatStyle::italic},
                                                      FormatSpan{13, 7, FormatStyle::bold}}}},
        RoundTrip{"link", MessagePayload{.text = u"https://example.org/a?b=c"_s,
                                         .link = LinkPreview{QUrl(u"https://example.org/a?b=c"_s),
                                                             u"Example"_s, u"A page"_s,
                                                             u"About it"_s, kJpeg}}},
        RoundTrip{"bareLink", MessagePayload{.link = LinkPreview{QUrl(u"https://example.org/"_s)}}},
        RoundTrip{"place",
                  MessagePayload{.place = PlacePayload{59.437012, 24.745301, u"Ратушная площадь"_s,
                                                       13.0, kJpeg}}},
        RoundTrip{"placeOnly", MessagePayload{.place = PlacePayload{-33.8688, 151.2093}}},
        RoundTrip{"track",
                  MessagePayload{.track = TrackPayload{u"К озеру"_s,
                                                       fromMillis(1798761600123),
                                                       12480,
                                                       5400,
                                                       4100,
                                                       312,
                                                       298,
                                                       7.4,
                                                       {{59.43701, 24.7453}, {59.43802, 24.7461}},
                                                       {21, 24, 30}}}},
        RoundTrip{"topicWithHint", MessagePayload{.text = u"кто где?"_s,
                                                  .topic = u"t1"_s,
                                                  .topicHint = TopicHint{u"Ужин"_s, u"🍝"_s}}},
        RoundTrip{"topicCreate", MessagePayload{.topicOp = TopicOp{TopicAction::create, u"t1"_s,
                                                                   u"Ужин"_s, u"🍝"_s},
                                                .service = true}},
        RoundTrip{"topicEditRemovingEmoji",
                  MessagePayload{.topicOp = TopicOp{TopicAction::edit, u"t1"_s, {}, u""_s},
                                 .service = true}},
        RoundTrip{"topicAsk",
                  MessagePayload{.topicOp = TopicOp{TopicAction::ask}, .service = true}},
        RoundTrip{"topicSync",
                  MessagePayload{.topicOp = TopicOp{TopicAction::sync,
                                                    {},
                                                    {},
                                                    {},
                                                    {snapshotEntry()},
                                                    TopicSnapshotPart{u"ab12"_s, 1, 3}},
                                 .service = true}},
        RoundTrip{"pin", MessagePayload{.pin = PinPayload{40}, .service = true}},
        RoundTrip{"unpin", MessagePayload{.pin = PinPayload{}, .service = true}},
        RoundTrip{"service", MessagePayload{.text = u"Анна вошла"_s, .service = true}}),
    [](const testing::TestParamInfo<RoundTrip> &info) { return info.param.name; });

// A round trip cannot notice a key that is renamed in writer and reader alike. This test compares
// the whole string, so a renamed, moved or additional key fails here.
TEST(MessageBody, writesKeysInWireOrderAndOmitsDefaults)
{
    // Uses values that the writer has to round, leave out or add to. The file has no preview and
    // the reaction is not withdrawn, so neither "preview" nor "off" may appear. The service flag
    // is not set, yet the output must carry it. An empty edit text and an empty topic are still
    // written.
    const MessagePayload payload{
        .text = u"x"_s,
        .sticker = u"s"_s,
        .files = {AttachmentRecord{u"k"_s, "\x01\x02\x03", u"a.jpg"_s, u"image/jpeg"_s, 3}},
        .reaction = ReactionPayload{5, u"🙂"_s, false},
        .replyTo = 4,
        .edit = EditPayload{3, {}},
        .mentions = {MentionSpan{u"u"_s, 0, 1}},
        .formats = {FormatSpan{0, 1, FormatStyle::code}},
        .link = LinkPreview{QUrl(u"https://ru.wikipedia.org/wiki/Таллин"_s), {}, u"T"_s},
        .place = PlacePayload{59.4370004, 24.7453, {}, 12.6},
        .track = TrackPayload{{},
                              fromMillis(1000),
                              1234.4,
                              60,
                              70,
                              0,
                              0.4,
                              3.26,
                              {{59.123456, 24.000004}},
                              {12.5, -3.4}},
        .topic = u""_s,
        .topicHint = TopicHint{u"Еда"_s},
        .topicOp = TopicOp{TopicAction::close, u"t2"_s},
        .pin = PinPayload{},
    };
    // Place coordinates keep six decimals (59.4370004 gives 59.437) and line coordinates five
    // (59.123456 gives 59.12346), the line being flattened to a single array. vmax keeps one
    // decimal, and m and the alt values become whole numbers, 12.5 giving 13. The up value 0 has
    // no key, while the down value 0.4 is written as 0, so omission is decided before rounding. A
    // mov of 70 against a sec of 60 is written as it stands; the cap is applied on reading.
    EXPECT_EQ(
        jsonOf(payload),
        R"({"text":"x","sticker":"s",)"
        R"("files":[{"storageKey":"k","key":"AQID","name":"a.jpg","mime":"image/jpeg","size":3}],)"
        R"("reaction":{"to":5,"emoji":"🙂"},"replyTo":4,"edit":{"to":3,"text":""},)"
        R"("mentions":[{"userId":"u","at":0,"len":1}],"formats":[{"at":0,"len":1,"style":"code"}],)"
        R"("link":{"url":"https://ru.wikipedia.org/wiki/%D0%A2%D0%B0%D0%BB%D0%BB%D0%B8%D0%BD","title":"T"},)"
        R"("place":{"lat":59.437,"lon":24.7453,"acc":13},)"
        R"("track":{"at":1000,"m":1234,"sec":60,"mov":70,"down":0,"vmax":3.3,)"
        R"("line":[59.12346,24.0],"alt":[13,-3]},)"
        R"("topic":"","topicHint":{"title":"Еда"},"topicOp":{"action":"close","id":"t2"},)"
        R"("pin":{},"service":true})");
}

// The three values of the snapshot part become "set", "part" and "parts" directly inside topicOp,
// not an object of their own. A sync has no topic id, so "ignored" must not reach the output.
TEST(MessageBody, writesSnapshotEntriesWithTheirPartInline)
{
    const MessagePayload payload{.topicOp = TopicOp{TopicAction::sync,
                                                    u"ignored"_s,
                                                    {},
                                                    {},
                                                    {snapshotEntry()},
                                                    TopicSnapshotPart{u"ab12"_s, 0, 1}}};
    // The empty text keeps its key, and part 0 is written too, because the reader refuses a sync
    // whose part data is incomplete.
    EXPECT_EQ(
        jsonOf(payload),
        R"({"text":"","topicOp":{"action":"sync","snapshot":[{"id":"t1","title":"Ужин",)"
        R"("emoji":"🍝","closed":true,"v":{"title":12,"closed":14},"u":["hidden"],)"
        R"("o":{"emoji":"from elsewhere"}}],"set":"ab12","part":0,"parts":1},"service":true})");
}

// One raw body and the payload it must give. As in the round trip table, the name becomes part of
// the generated test name.
struct DecodeCase
{
    const char *name;
    QByteArray body;
    MessagePayload expected;
};

class DecodeBody : public testing::TestWithParam<DecodeCase>
{
};

// An exception that escapes the decoder fails the row as well, which covers the rule that reading
// a body never fails.
TEST_P(DecodeBody, readsAsTheFormatSays)
{
    EXPECT_EQ(decodeMessageBody(GetParam().body), GetParam().expected);
}

// Expected wherever the whole body is given up. Many of those rows carry "text":"a" beside the
// damaged part, so that an empty result proves the text was dropped too.
const MessagePayload kEmpty;

// The outcome depends on where the damage sits. A wrong type in files, replyTo, a mention offset
// or a link image empties the body, while a reaction, edit, place or track that is not an object
// is only left out. A bad place image costs just the image. Sequence numbers are truncated, 4.9 to
// 4, but the part of a sync must be an integer below parts, so even 0.0 is refused. In a track,
// mov 99 is capped at sec 10, a negative up becomes 0, and a line with a longitude of 200 is
// dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeBody,
    testing::Values(
        // Whole bodies that read as the empty payload or as plain text.
        DecodeCase{"noBytes", {}, kEmpty},
        DecodeCase{"otherVersionIsText", "\x02{\"text\":\"a\"}",
                   textPayload(u"\x02{\"text\":\"a\"}"_s)},
        DecodeCase{"plainUtf8WithMalformedByte", "\xEF\xBB\xBFhi \xFF",
                   textPayload(u"\uFEFFhi \uFFFD"_s)},
        DecodeCase{"emptyObject", body("{}"), kEmpty},
        DecodeCase{"notAnObject", body("[]"), kEmpty},
        DecodeCase{"notJson", body("{\"text\":"), kEmpty},
        DecodeCase{"versionOnly", body(""), kEmpty},
        DecodeCase{"malformedUtf8InsideString", body("{\"text\":\"a\xFF\"}"),
                   textPayload(u"a\uFFFD"_s)},
        DecodeCase{"nullTextIsAbsent", body(R"({"text":null,"sticker":"s"})"),
                   MessagePayload{.sticker = u"s"_s}},
        DecodeCase{"numberAsText", body(R"({"text":5})"), kEmpty},
        DecodeCase{"stickerNotString", body(R"({"text":"a","sticker":1})"), kEmpty},
        DecodeCase{"filesNotArray", body(R"({"text":"a","files":{}})"), kEmpty},
        DecodeCase{"fileNotObject", body(R"({"text":"a","files":[1]})"), kEmpty},
        DecodeCase{"fileWithoutKey", body(R"({"text":"a","files":[{"storageKey":"k"}]})"), kEmpty},
        DecodeCase{"fileKeyNotBase64",
                   body(R"({"text":"a","files":[{"storageKey":"k","key":"AQI"}]})"), kEmpty},
        DecodeCase{"filePreviewNotBase64",
                   body(R"({"text":"a","files":[{"storageKey":"k","key":"AQI=","preview":"*"}]})"),
                   kEmpty},
        DecodeCase{"replyToNotNumber", body(R"({"text":"a","replyTo":"4"})"), kEmpty},
        DecodeCase{"reactionWithoutTarget", body(R"({"reaction":{"emoji":"x"}})"), kEmpty},
        DecodeCase{"editTargetNotNumber", body(R"({"edit":{"to":"3"}})"), kEmpty},
        DecodeCase{"mentionAtNotNumber", body(R"({"text":"a","mentions":[{"at":"0"}]})"), kEmpty},
        DecodeCase{"formatStyleNotString", body(R"({"text":"a","formats":[{"style":1}]})"), kEmpty},
        DecodeCase{"linkImageNotBase64", body(R"({"text":"a","link":{"image":"%%%%"}})"), kEmpty},
        DecodeCase{"trackTimeOutOfRange",
                   body(R"({"text":"a","track":{"at":8640000000000001,"m":0,"sec":0}})"), kEmpty},
        DecodeCase{"topicActionNotString", body(R"({"text":"a","topicOp":{"action":6}})"), kEmpty},
        DecodeCase{"snapshotNotArray",
                   body(R"({"text":"a","topicOp":{"action":"ask","snapshot":{}}})"), kEmpty},

        // Tolerated: the kind is left out, or read with its defaults.
        DecodeCase{"kindsNotObjects",
                   body(R"({"text":"a","reaction":1,"edit":[],"link":"x","place":5,"track":true,)"
                        R"("topicHint":"t","topicOp":"create","pin":3})"),
                   textPayload(u"a"_s)},
        DecodeCase{"fileDefaults",
                   body(R"({"files":[{"storageKey":"k","key":"AQI=","size":12.9,"preview":7}]})"),
                   MessagePayload{.files = {AttachmentRecord{
                                      u"k"_s, "\x01\x02", {}, u"application/octet-stream"_s, 12}}}},
        DecodeCase{"numbersTruncated", body(R"({"text":"a","replyTo":4.9,"edit":{"to":3.2}})"),
                   MessagePayload{.text = u"a"_s, .replyTo = 4, .edit = EditPayload{3, {}}}},
        DecodeCase{"reactionOffOnlyWhenTrue",
                   body(R"({"reaction":{"to":1,"emoji":"x","off":"true"}})"),
                   MessagePayload{.reaction = ReactionPayload{1, u"x"_s, false}}},
        DecodeCase{"serviceOnlyWhenTrue", body(R"({"text":"a","service":1})"), textPayload(u"a"_s)},
        DecodeCase{"spansSkipNonObjectsAndUnknownStyles",
                   body(R"({"text":"abcdef","mentions":[1,{"len":2}],)"
                        R"("formats":["x",{"at":1,"len":2,"style":"Bold"},{"at":1,"len":2}]})"),
                   MessagePayload{.text = u"abcdef"_s, .mentions = {MentionSpan{{}, 0, 2}}}},
        DecodeCase{
            "editSpansFormatTheEditText",
            body(R"({"edit":{"to":3,"text":"abc"},"formats":[{"at":1,"len":9,"style":"bold"}]})"),
            MessagePayload{.edit = EditPayload{3, u"abc"_s},
                           .formats = {FormatSpan{1, 2, FormatStyle::bold}}}},
        DecodeCase{"linkWithBadUrl", body(R"({"link":{"url":"http://[::1","title":"t"}})"),
                   MessagePayload{.link = LinkPreview{QUrl(), {}, u"t"_s}}},
        DecodeCase{"placeOutOfRange", body(R"({"text":"a","place":{"lat":91,"lon":0}})"),
                   textPayload(u"a"_s)},
        DecodeCase{"placeKeepsItselfWithoutBadImage",
                   body(R"({"place":{"lat":1,"lon":2,"acc":-4,"label":"  Дом  ","image":"*"}})"),
                   MessagePayload{.place = PlacePayload{1, 2, u"Дом"_s}}},
        DecodeCase{"placeLabelNotString", body(R"({"place":{"lat":1,"lon":2,"label":5}})"),
                   MessagePayload{.place = PlacePayload{1, 2}}},
        DecodeCase{"trackWithNegativeDistance",
                   body(R"({"text":"a","track":{"at":0,"m":-1,"sec":10}})"), textPayload(u"a"_s)},
        DecodeCase{"trackWithoutTime", body(R"({"text":"a","track":{"m":1,"sec":10}})"),
                   textPayload(u"a"_s)},
        DecodeCase{"trackClampsAndDropsBadLists",
                   body(R"({"track":{"name":7,"at":1.9,"m":5,"sec":10.7,"mov":99,"up":-3,)"
                        R"("down":"x","vmax":0,"line":[10,200],"alt":[1,"x",2]}})"),
                   MessagePayload{
                       .track = TrackPayload{{}, fromMillis(1), 5, 10, 10, 0, 0, {}, {}, {1, 2}}}},
        DecodeCase{"trackLineOfOddLength",
                   body(R"({"track":{"at":0,"m":0,"sec":0,"mov":-5,"line":[1,2,3]}})"),
                   MessagePayload{.track = TrackPayload{}}},
        DecodeCase{"topicHintEmptyEmoji", body(R"({"topicHint":{"emoji":""}})"),
                   MessagePayload{.topicHint = TopicHint{}}},
        DecodeCase{"createWithoutId", body(R"({"text":"a","topicOp":{"action":"create"}})"),
                   textPayload(u"a"_s)},
        DecodeCase{"unknownAction", body(R"({"text":"a","topicOp":{"action":"Create","id":"t"}})"),
                   textPayload(u"a"_s)},
        DecodeCase{"askWithIdStoresNone",
                   body(R"({"topicOp":{"action":"ask","id":"t9"},"service":true})"),
                   MessagePayload{.topicOp = TopicOp{TopicAction::ask}, .service = true}},
        DecodeCase{"syncWithPartEqualToParts",
                   body(R"({"text":"a","topicOp":{"action":"sync","set":"s","part":2,"parts":2}})"),
                   textPayload(u"a"_s)},
        DecodeCase{
            "syncWithFractionalPart",
            body(R"({"text":"a","topicOp":{"action":"sync","set":"s","part":0.0,"parts":1}})"),
            textPayload(u"a"_s)},
        DecodeCase{"syncWithoutSet",
                   body(R"({"text":"a","topicOp":{"action":"sync","part":0,"parts":1}})"),
                   textPayload(u"a"_s)},
        DecodeCase{
            "snapshotEntriesAsTheyStand",
            body(R"({"topicOp":{"action":"sync","set":"s","part":0,"parts":1,"snapshot":)"
                 R"([3,{"id":"t","emoji":"","closed":1,"u":["title",4],"v":{"title":"x",)"
                 R"("hidden":null},"o":[]}]}})"),
            [] {
                // The expected entry shows what survives. The 3 in the snapshot list and the 4 in
                // u are skipped, and the empty emoji, the closed value 1 and the array given for o
                // leave their fields at the defaults.
                TopicSnapshotEntry entry;
                entry.topic.id = u"t"_s;
                entry.u = {u"title"_s};
                // Values under v are taken over unchecked, even a string where the other tests
                // have a number.
                entry.v.title = "x";
                entry.v.hidden = nullptr;
                // The three empty initializers are the id, title and emoji, which a sync does not
                // carry.
                return MessagePayload{
                    .topicOp = TopicOp{
                        TopicAction::sync, {}, {}, {}, {entry}, TopicSnapshotPart{u"s"_s, 0, 1}}};
            }()},
        DecodeCase{"pinWithoutSeqUnpins", body(R"({"pin":{}})"),
                   MessagePayload{.pin = PinPayload{}}},
        DecodeCase{"pinOfSeqZeroIsNoPin", body(R"({"text":"a","pin":{"seq":0}})"),
                   textPayload(u"a"_s)},
        DecodeCase{"pinOfNullSeqIsNoPin", body(R"({"text":"a","pin":{"seq":null}})"),
                   textPayload(u"a"_s)},
        DecodeCase{"pinSeqTruncated", body(R"({"pin":{"seq":3.9}})"),
                   MessagePayload{.pin = PinPayload{3}}}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return info.param.name; });

TEST(MessageBody, readsBodiesNestedTooDeepAsEmpty)
{
    // Puts the brackets into v.title, because that value is kept as raw JSON and its type alone
    // does not get the body rejected. Five brackets are already open at that point: the body,
    // topicOp, the snapshot list, the entry and v.
    const auto nested = [](int depth) {
        const std::string json = R"({"text":"a","topicOp":{"action":"sync","set":"s","part":0,)"
                                 R"("parts":1,"snapshot":[{"id":"t","v":{"title":)" +
                                 std::string(depth, '[') + std::string(depth, ']') + "}}]}}";
        return body(json.c_str());
    };
    // The depth scan gives up at the 65th open bracket, before any JSON value is built.
    EXPECT_EQ(decodeMessageBody(nested(100000)), kEmpty);
    // Brackets inside strings do not count.
    const MessagePayload read =
        decodeMessageBody(body(("{\"text\":\"" + std::string(100, '[') + "\\\"\"}").c_str()));
    // 100 brackets would exceed the limit of 64 if they were counted. The escaped quote after them
    // belongs to the text and must not end the string for the scan.
    EXPECT_EQ(read.text, QString(100, u'[') + u'"');
    // 40 brackets and the 5 around them make 45, within the limit, so the operation is read.
    EXPECT_TRUE(decodeMessageBody(nested(40)).topicOp);
}

TEST(MessageBody, roundsTrackAndPlaceNumbersAsWritten)
{
    // The writer rounds and the reader returns what was written, so the values expected below
    // differ from the ones sent. Several inputs end in a half, to show which way halves go.
    const MessagePayload sent{
        .place = PlacePayload{10.12345649, -20.1234565, {}, 4.5},
        .track =
            TrackPayload{
                {}, fromMillis(-5), 10.5, 3, 2, 0.49, 7.5, 12.25, {{1.000004, 2.000006}}, {99.5}},
    };
    const MessagePayload read = decodeMessageBody(encodeMessagePayload(sent));
    // Fatal, because the lines below dereference both optionals.
    ASSERT_TRUE(read.place && read.track);
    // Six decimals: 10.12345649 goes down to 10.123456, and -20.1234565 goes away from zero to
    // -20.123457.
    EXPECT_DOUBLE_EQ(read.place->lat, 10.123456);
    EXPECT_DOUBLE_EQ(read.place->lon, -20.123457);
    EXPECT_EQ(read.place->acc, 5);
    const TrackPayload &track = *read.track;
    // A negative time must pass through unchanged.
    EXPECT_EQ(track.at, fromMillis(-5));
    // Halves go up, 10.5 to 11; rounding to the even neighbour would give 10. Likewise 0.49 gives
    // 0 and 7.5 gives 8.
    EXPECT_EQ(track.m, 11);
    EXPECT_EQ(track.up, 0);
    EXPECT_EQ(track.down, 8);
    // One decimal is kept, and the half in 12.25 goes up as well.
    EXPECT_DOUBLE_EQ(*track.vmax, 12.3);
    // Five decimals: 1.000004 falls back to 1.0, and 2.000006 rises to 2.00001.
    EXPECT_EQ(track.line, (QList<LatLon>{{1.0, 2.00001}}));
    EXPECT_EQ(track.alt, QList<double>{100});
}

TEST(MessageBody, clampsFormatSpansToTheText)
{
    QString text(100, u'a');
    QList<FormatSpan> spans{
        {90, 20, FormatStyle::bold}, // cut at the end of the text
        {100, 1, FormatStyle::bold}, // starts at the end
        {-1, 5, FormatStyle::bold},  // starts before the text
        {5, 0, FormatStyle::italic}, // empty
        {3, 2, FormatStyle::strike}, {3, 1, FormatStyle::mono},
    };
    // Three of the six spans are dropped and the rest are ordered by start, so the span at 90
    // moves from first to last. Its length 20 becomes 10, since the text ends at 100. Of the two
    // spans at 3 the shorter one comes first, although it was given last.
    EXPECT_EQ(clampFormatSpans(spans, text.size()),
              (QList<FormatSpan>{{3, 1, FormatStyle::mono},
                                 {3, 2, FormatStyle::strike},
                                 {90, 10, FormatStyle::bold}}));

    // Of 70 valid spans the first 64 in list order survive, then sorted.
    QList<FormatSpan> many;
    // Counts down so that list order and sorted order differ. The first 64 in the list start at 69
    // down to 6; if sorting came before the cut, 0 to 63 would remain.
    for (int i = 69; i >= 0; --i)
        many.append({i, 1, FormatStyle::bold});
    const QList<FormatSpan> kept = clampFormatSpans(many, text.size());
    ASSERT_EQ(kept.size(), 64);
    EXPECT_EQ(kept.front().at, 6);
    EXPECT_EQ(kept.back().at, 69);

    const MessagePayload read =
        decodeMessageBody(body(R"({"text":"ab😀","formats":[{"at":1,"len":9,"style":"spoiler"}]})"));
    // Decoding applies the clamp by itself. The emoji takes two UTF-16 units, so the text has 4,
    // and a span starting at 1 can cover at most 3.
    EXPECT_EQ(read.formats, (QList<FormatSpan>{{1, 3, FormatStyle::spoiler}}));
}

TEST(MessageBody, clipsLabelsAndNamesWithoutSplittingCharacters)
{
    const QString label = QString(119, u'x') + u"😀"_s; // the 120th unit starts a pair
    // A cut at 120 units would keep half of the pair, so the whole character goes and 119 remain.
    EXPECT_EQ(clipPlaceLabel(label), QString(119, u'x'));
    // With no pair at the border the full 120 units are kept.
    EXPECT_EQ(clipPlaceLabel(QString(121, u'x')), QString(120, u'x'));
    // Spaces and line breaks at both ends are removed.
    EXPECT_EQ(clipPlaceLabel(u"  Кафе\n"_s), u"Кафе"_s);

    QString name;
    // 81 emoji make 162 units, two more than a track name may have. The cut at 160 falls between
    // two pairs, so 80 whole characters stay.
    for (int i = 0; i < 81; ++i)
        name += u"😀"_s;
    const MessagePayload read = decodeMessageBody(
        body(("{\"track\":{\"at\":0,\"m\":0,\"sec\":0,\"name\":\" " + name.toStdString() + "\"}}")
                 .c_str()));
    ASSERT_TRUE(read.track);
    // The body has a space before the name. It must be trimmed before the cut, or it would use up
    // one of the 160 units.
    EXPECT_EQ(read.track->name, name.left(160));
}

// Makes one file per size. The storage key and the fill letter depend on the index, so files stay
// distinguishable even with previews of equal size. The sizes are raw bytes; base64 turns 3000 of
// them into 4000 characters of the body.
MessagePayload withPreviews(const QList<qsizetype> &sizes)
{
    MessagePayload payload{.text = u"фото"_s};
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        payload.files.append(AttachmentRecord{u"k"_s + QString::number(i),
                                              QByteArray(32, 'k'),
                                              {},
                                              u"image/jpeg"_s,
                                              1,
                                              QByteArray(sizes[i], char('a' + i))});
    }
    return payload;
}

// Grows the text until the body is exactly the given size.
MessagePayload ofBodySize(MessagePayload payload, qsizetype size)
{
    // Each x adds exactly one byte, as it is a single byte in UTF-8 and needs no escape in JSON.
    // The payload must not be larger than the wanted size already, since the text can only grow.
    payload.text += QString(size - encodeMessagePayload(payload).size(), u'x');
    return payload;
}

TEST(MessageBody, fitsOversizedPayloadsByDroppingImagesAndPreviews)
{
    // The limit is inclusive: a body of exactly the maximum size comes back unchanged.
    const MessagePayload atLimit = ofBodySize(withPreviews({3000, 3000}), kMaxMessageBodyBytes);
    EXPECT_EQ(fitPayloadSize(atLimit), atLimit);

    // One byte over: only the largest preview goes (the first among equals).
    const MessagePayload over =
        ofBodySize(withPreviews({3000, 6000, 6000}), kMaxMessageBodyBytes + 1);
    // Dropping one preview of 6000 bytes frees about 8000 characters, far more than the single
    // byte needed, so the loop ends after one round. Its strict comparison leaves the earlier of
    // two equal previews selected.
    const MessagePayload fitted = fitPayloadSize(over);
    EXPECT_TRUE(fitted.files[0].preview && !fitted.files[1].preview && fitted.files[2].preview);
    EXPECT_EQ(fitted.text, over.text);

    // The link image goes first, then the place image, before any preview.
    MessagePayload images = withPreviews({3000});
    // Each image of 900 bytes takes 1200 characters in base64 plus its key. The two overshoots
    // below are chosen around that number.
    images.link = LinkPreview{QUrl(u"https://example.org/"_s), {}, {}, {}, QByteArray(900, 'l')};
    images.place = PlacePayload{1, 2, {}, {}, QByteArray(900, 'p')};
    // 1000 bytes over is less than the link image frees, so the place image must survive.
    const MessagePayload noLinkImage =
        fitPayloadSize(ofBodySize(images, kMaxMessageBodyBytes + 1000));
    EXPECT_FALSE(noLinkImage.link->image);
    EXPECT_TRUE(noLinkImage.place->image && noLinkImage.files[0].preview);
    EXPECT_LE(encodeMessagePayload(noLinkImage).size(), kMaxMessageBodyBytes);
    // 2000 bytes over is more than one image frees but less than both do, so both go and the
    // preview stays.
    const MessagePayload noImages = fitPayloadSize(ofBodySize(images, kMaxMessageBodyBytes + 2000));
    EXPECT_FALSE(noImages.link->image || noImages.place->image);
    EXPECT_TRUE(noImages.files[0].preview);
    EXPECT_LE(encodeMessagePayload(noImages).size(), kMaxMessageBodyBytes);

    // Text and files are never cut: without anything to drop the payload stays too large.
    const MessagePayload huge = ofBodySize(withPreviews({10}), kMaxMessageBodyBytes + 5000);
    // The preview of 10 bytes cannot make up for 5000, yet it is dropped all the same, because the
    // loop stops only when the body fits or no preview is left.
    const MessagePayload stillHuge = fitPayloadSize(huge);
    EXPECT_EQ(stillHuge.text, huge.text);
    EXPECT_EQ(stillHuge.files.size(), 1);
    EXPECT_FALSE(stillHuge.files[0].preview);
    // A caller therefore cannot take the result as fitting and has to check the size itself.
    EXPECT_GT(encodeMessagePayload(stillHuge).size(), kMaxMessageBodyBytes);
}

// A sticker and a topic do not count as content for isEmpty. For a pin or a file presence alone
// counts: a pin without a seq, which unpins, and a file record with nothing filled in both make
// the payload non-empty.
TEST(MessageBody, emptinessIgnoresStickersAndDecorations)
{
    EXPECT_TRUE((MessagePayload{.sticker = u"s"_s, .topic = u"t"_s}).isEmpty());
    EXPECT_FALSE((MessagePayload{.pin = PinPayload{}}).isEmpty());
    EXPECT_FALSE((MessagePayload{.files = {AttachmentRecord{}}}).isEmpty());
}

TEST(MessageId, isThirtyTwoLowerCaseHexDigitsAndFresh)
{
    // Anchored at both ends, so a longer id or one with upper-case digits does not match.
    const QRegularExpression form(u"^[0-9a-f]{32}$"_s);
    const QString first = randomMessageId();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    // Compares just two ids in a row, which catches a constant result but says nothing about how
    // random the ids are.
    EXPECT_NE(randomMessageId(), first);
}

} // namespace
} // namespace kiveta
