/*
 * Runs a table of event names and JSON texts through the decoder and checks each for one of three
 * results: an equal record, no record, or a FormatException. Small macros and helper functions
 * supply the members and records that the longer place and receipt cases share. A new case is
 * normally just another row in the table.
 */
#include "app/server/realtime/realtime_event_decoder.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// The same instants as the 09:00 and 10:00 texts in the payload macros, one hour or 3600000 ms
// apart; they have to change together.
const Micros kNine = fromMillis(1798707600000);
const Micros kTen = fromMillis(1798711200000);
const QByteArray kSealed = QByteArrayLiteral("sealed");

// Dropped means the decoder returns none; refused means it throws.
enum class Outcome { record, dropped, refused };

struct Case
{
    const char *event;
    const char *payload;
    Outcome outcome;
    // Set only for the record outcome; the other two rows leave it empty, and the test does not
    // read it for them.
    std::optional<RealtimeRecord> expected = std::nullopt;
};

// Mirrors the values in PLACE and TIMES, so only the epoch varies between cases.
RealtimeRecord placeLive(qint64 epoch)
{
    return PlaceLive{{"g1"}, "d1", epoch, kSealed, kNine, kTen};
}

// Mirrors RECEIPT in the same way; the epoch and the mode are what the cases vary.
RealtimeRecord receiptRead(qint64 epoch, bool accountMode)
{
    return ReceiptRead{{"g1"}, "d2", epoch, accountMode, kSealed, kNine};
}

// Place and receipt payloads share these members.
#define PLACE R"("groupId":"g1","senderDeviceId":"d1","sealed":"c2VhbGVk",)"
// Goes last in an object, as it ends without a comma while PLACE ends with one. Adjacent literals
// join into one text: "{" PLACE TIMES "}" is a complete payload.
#define TIMES R"("sentAt":"2026-12-31T09:00:00.000Z","until":"2026-12-31T10:00:00.000Z")"
// Has no comma at the end, so members added after it must begin with one.
#define RECEIPT                                                                                    \
    R"("groupId":"g1","deviceId":"d2","sealed":"c2VhbGVk","sentAt":"2026-12-31T09:00:00.000Z")"

// Rows are grouped by event, usually with the accepted form first. The pairs worth keeping are
// those that mark a border: seq 9.8 is cut to 9 while 1e300 does not fit and is refused, and a
// version in quotes is refused for receipt settings but dropped for the layout. The last rows
// cover payloads that are not objects and a name without a reader.
const Case kCases[] = {
    {"message:new", R"({"groupId":"g1","seq":4})", Outcome::record, MessageArrived{{"g1"}, false, 4}},
    {"message:new", R"({"groupId":"g1","silent":true})", Outcome::record,
     MessageArrived{{"g1"}, true}},
    {"message:new", R"({"groupId":"g1","silent":"true"})", Outcome::record,
     MessageArrived{{"g1"}, false}},
    {"message:new", R"({"seq":4})", Outcome::dropped},
    {"message:new", R"({"groupId":7})", Outcome::dropped},
    {"message:new", R"({"groupId":"g1","seq":"4"})", Outcome::refused},
    {"message:deleted", R"({"groupId":"g1","seq":9})", Outcome::record, MessageDeleted{{"g1"}, 9}},
    {"message:deleted", R"({"groupId":"g1","seq":9.8})", Outcome::record,
     MessageDeleted{{"g1"}, 9}},
    {"message:deleted", R"({"groupId":"g1"})", Outcome::record, MessageDeleted{{"g1"}, 0}},
    {"message:deleted", R"({"groupId":"g1","seq":[9]})", Outcome::refused},
    {"message:deleted", R"({"groupId":"g1","seq":1e300})", Outcome::refused},
    {"group:commit", R"({"groupId":"g1","epoch":3})", Outcome::record, GroupCommitted{{"g1"}}},
    {"group:commit", R"({"groupId":"g1","epoch":true})", Outcome::refused},
    {"group:invite", R"({"groupId":"g1"})", Outcome::record, GroupInvited{{"g1"}}},
    {"group:removed", R"({"groupId":"g1"})", Outcome::record, GroupRemoved{{"g1"}}},
    {"group:updated", R"({"groupId":"g1"})", Outcome::record, GroupUpdated{{"g1"}}},
    {"group:updated", R"({})", Outcome::dropped},
    {"place:live", "{" PLACE R"("epoch":2,)" TIMES "}", Outcome::record, placeLive(2)},
    {"place:live", "{" PLACE TIMES "}", Outcome::record, placeLive(0)},
    {"place:live", "{" PLACE R"("epoch":"2",)" TIMES "}", Outcome::refused},
    {"place:live", R"({"groupId":"g1","senderDeviceId":"d1","sealed":"not base64!",)" TIMES "}",
     Outcome::refused},
    {"place:live", R"({"groupId":"g1","senderDeviceId":"d1","sealed":"c2VhbGVk_-",)" TIMES "}",
     Outcome::refused},
    {"place:live", R"({"groupId":"g1","senderDeviceId":"d1",)" TIMES "}", Outcome::dropped},
    {"place:live", "{" PLACE R"("sentAt":"yesterday","until":"2026-12-31T10:00:00.000Z"})",
     Outcome::dropped},
    {"place:live", "{" PLACE R"("sentAt":"2026-12-31T09:00:00.000Z"})", Outcome::dropped},
    {"place:gone", R"({"groupId":"g1","senderDeviceId":"d1"})", Outcome::record,
     PlaceGone{{"g1"}, "d1"}},
    {"place:gone", R"({"groupId":"g1"})", Outcome::dropped},
    {"receipt:read", "{" RECEIPT R"(,"epoch":5,"mode":"epoch","revision":2})", Outcome::record,
     receiptRead(5, false)},
    {"receipt:read", "{" RECEIPT R"(,"mode":"account"})", Outcome::record, receiptRead(0, true)},
    {"receipt:read", "{" RECEIPT R"(,"revision":"2"})", Outcome::refused},
    {"receipt:read", R"({"groupId":"g1","deviceId":"d2","sealed":"c2VhbGVk"})", Outcome::dropped},
    {"receipts:settings", R"({"enabled":false,"version":3})", Outcome::record,
     ReceiptSettingsChanged{{}, false, 3}},
    {"receipts:settings", R"({})", Outcome::record, ReceiptSettingsChanged{{}, true, 0}},
    {"receipts:settings", R"({"enabled":0})", Outcome::record, ReceiptSettingsChanged{{}, true, 0}},
    {"receipts:settings", R"({"version":"3"})", Outcome::refused},
    {"layout:changed", R"({"version":7.9})", Outcome::record, LayoutChanged{{}, 7}},
    {"layout:changed", R"({"version":12})", Outcome::record, LayoutChanged{{}, 12}},
    {"layout:changed", R"({})", Outcome::dropped},
    {"layout:changed", R"({"version":"7"})", Outcome::dropped},
    {"layout:changed", R"([{"version":7}])", Outcome::dropped},
    {"message:new", R"("g1")", Outcome::dropped},
    {"unknown:event", R"({"groupId":"g1"})", Outcome::dropped},
};

} // namespace

// All rows share one test. The EXPECT macros do not stop at a failure, so one run reports every
// row that differs.
TEST(RealtimeEventDecoderTest, EachPayloadGivesItsRecordOrIsDroppedOrRefused)
{
    for (const Case &c : kCases) {
        // Names the event and payload in a failure message, which would otherwise point only at
        // the shared line in the loop.
        SCOPED_TRACE(std::string(c.event) + ' ' + c.payload);
        // Parses with exceptions on, so a typo in a row's JSON fails the test instead of passing
        // as a dropped notice.
        const auto payload = nlohmann::json::parse(c.payload);
        switch (c.outcome) {
        case Outcome::record:
            // Compares the alternative as well as the fields: a GroupInvited never equals a
            // GroupUpdated with the same id.
            EXPECT_EQ(decodeRealtimeEvent(c.event, payload), c.expected);
            break;
        case Outcome::dropped:
            EXPECT_EQ(decodeRealtimeEvent(c.event, payload), std::nullopt);
            break;
        case Outcome::refused:
            EXPECT_THROW(decodeRealtimeEvent(c.event, payload), FormatException);
            break;
        }
    }
}
