// Reading the server's group, member, device and key-package objects, the welcome keys of a
// commit body, and ids in REST paths.

#include "app/core/app_exceptions.h"
#include "app/crypto/api_records.h"
#include "app/crypto/group_record.h"
#include "app/crypto/groups_api.h"
#include "app/server/path_segment.h"

#include <gtest/gtest.h>

using namespace kiveta;
using nlohmann::json;

namespace {

// A valid member without the optional identity fields; tests extend or damage a copy of it.
json member(const char *deviceId)
{
    return {{"deviceId", deviceId},
            {"userId", "u1"},
            {"displayName", "Анна"},
            {"signaturePublicKey", "AAEC"}};
}

// A valid group with one member. Flags, epoch, sequence numbers and pending removals are left out,
// so a test that wants them sets them itself.
json group()
{
    return {{"id", "g1"},
            {"mlsGroupId", "AQID"},
            {"createdAt", "2026-12-31T09:00:00.000Z"},
            {"members", json::array({member("d1")})}};
}

// Gives the message of the FormatException a read raises, or a null string when it raises nothing.
// A raw JSON library exception becomes "json", so a reader that lets one escape fails the
// comparison with the expected wording. Other exception types pass through to the test runner.
template<typename F>
QString failureOf(F read)
{
    try {
        read();
    } catch (const FormatException &error) {
        return error.message;
    } catch (const json::exception &) {
        return QStringLiteral("json");
    }
    return {};
}

} // namespace

TEST(GroupRecordTest, ReadsLooseFieldsByTheirRules)
{
    json object = group();
    // The text "true" is not a boolean, so the flag is expected to stay false.
    object["isDirect"] = "true";
    // Fractions are cut off, not rounded: 7.9 must give 7.
    object["epoch"] = 7.9;
    // A number where a time text belongs counts as no time at all, unlike createdAt, whose bad
    // values are refused in the next test.
    object["lastMessageAt"] = 0;
    // An object in place of the list reads as an empty list rather than a failure.
    object["pendingRemovals"] = json::object();
    object["messageSeq"] = 12;
    const GroupRecord record = readGroupRecord(object);
    EXPECT_FALSE(record.isDirect);
    EXPECT_EQ(record.epoch, 7);
    EXPECT_FALSE(record.lastMessageAt);
    EXPECT_TRUE(record.pendingRemovals.isEmpty());
    EXPECT_EQ(record.messageSeq, 12);
    // The key was never set above, so the value must be unset and not 0.
    EXPECT_FALSE(record.joinedAtSeq);
    EXPECT_EQ(record.mlsGroupId, QByteArray("\x01\x02\x03"));
    ASSERT_EQ(record.members.size(), 1);
    // The length is given because the first byte is zero; without it the text constructor would
    // stop there and compare an empty array.
    EXPECT_EQ(record.members[0].signaturePublicKey, QByteArray("\x00\x01\x02", 3));
    // Compared as instants, so the milliseconds written in the reply text make no difference.
    EXPECT_EQ(record.createdAt.toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-12-31T09:00:00Z"), Qt::ISODate)
                  .toMSecsSinceEpoch());
}

TEST(GroupRecordTest, RefusesMissingAndMistypedFields)
{
    // Each case damages one thing in a valid group and names the exact wording expected, which
    // also shows which reader refused it.
    struct Case
    {
        const char *name;
        std::function<void(json &)> change;
        QString failure;
    };
    const QString groupFailure = QStringLiteral("unexpected group payload");
    const QString memberFailure = QStringLiteral("unexpected member payload");
    const std::vector<Case> cases = {
        {"no createdAt", [](json &g) { g.erase("createdAt"); }, groupFailure},
        {"members null", [](json &g) { g["members"] = nullptr; }, groupFailure},
        {"member not an object", [](json &g) { g["members"] = json::array({1}); }, groupFailure},
        {"member without name", [](json &g) { g["members"][0].erase("displayName"); },
         memberFailure},
        {"pending removal without key",
         [](json &g) {
             // The entry sits in the group's list but is read as a member, so the member wording
             // is expected, not the group's.
             g["pendingRemovals"] = json::array({json{{"deviceId", "d"}}});
         },
         memberFailure},
        {"name of the wrong type", [](json &g) { g["name"] = 5; },
         QStringLiteral("expected a string")},
        {"createdAt not a time", [](json &g) { g["createdAt"] = "yesterday"; },
         QStringLiteral("invalid time")},
        {"mlsGroupId not base64", [](json &g) { g["mlsGroupId"] = "@@"; },
         QStringLiteral("invalid base64")},
        {"epoch a text", [](json &g) { g["epoch"] = "3"; }, QStringLiteral("expected a number")},
    };
    for (const auto &c : cases) {
        // Every case starts from a new group, so one change cannot affect the next case.
        json object = group();
        c.change(object);
        EXPECT_EQ(failureOf([&] { readGroupRecord(object); }), c.failure) << c.name;
    }
}

TEST(GroupRecordTest, MemberIdentityFieldsOnlyFromStrings)
{
    json object = member("d1");
    object["deviceSignatureKey"] = "AAEC";
    // Neither null nor the number 5 is a string; both must leave their fields unset without
    // failing the member.
    object["identityPublicKey"] = nullptr;
    object["identitySignature"] = 5;
    // Cut to 3, by the same rule as a fractional epoch.
    object["identityGeneration"] = 3.5;
    const MemberRecord record = readMemberRecord(object);
    EXPECT_EQ(record.deviceSignatureKey, QByteArray("\x00\x01\x02", 3));
    EXPECT_FALSE(record.identityPublicKey);
    EXPECT_FALSE(record.identitySignature);
    EXPECT_EQ(record.identityGeneration, 3);
}

TEST(ApiRecordsTest, DeviceKindAndLinkedDefaults)
{
    // Has neither "kind" nor "linked", so the case with no extras shows the defaults.
    const json base = {{"id", "d1"}, {"deviceName", "Windows"}, {"signaturePublicKey", "AAEC"}};
    struct Case
    {
        json extra;
        DeviceKind kind;
        bool linked;
    };
    const std::vector<Case> cases = {
        {json::object(), DeviceKind::mobile, true},
        {{{"kind", "desktop"}, {"linked", false}}, DeviceKind::desktop, false},
        {{{"kind", "phone"}, {"linked", nullptr}}, DeviceKind::mobile, true},
        {{{"kind", "mobile"}, {"linked", true}}, DeviceKind::mobile, true},
    };
    for (const auto &c : cases) {
        json object = base;
        // Adds the case's keys to the copy, replacing equal ones; the shared base stays unchanged.
        object.update(c.extra);
        const DeviceRecord device = readDeviceRecord(object);
        EXPECT_EQ(device.kind, c.kind) << c.extra.dump();
        EXPECT_EQ(device.linked, c.linked) << c.extra.dump();
    }
    // The signature key is missing here, and the device's own wording is expected.
    EXPECT_EQ(failureOf([&] {
                  readDeviceRecord(json{{"id", "d1"}, {"deviceName", "x"}});
              }),
              QStringLiteral("unexpected device payload"));
}

TEST(ApiRecordsTest, RequiredFieldsOfCommitsInvitesAndClaims)
{
    // The payload alone is enough for a commit; the epoch left out becomes 0.
    EXPECT_EQ(readGroupCommit(json{{"payload", "AQID"}}).epoch, 0);
    EXPECT_EQ(failureOf([] {
                  readGroupCommit(json{{"epoch", 2}});
              }),
              QStringLiteral("unexpected commit payload"));
    // groupId is present but a number, so this covers the type check and not mere absence.
    EXPECT_EQ(failureOf([] {
                  readGroupInvite(json{{"id", "i"}, {"groupId", 3}, {"payload", "AQID"}});
              }),
              QStringLiteral("unexpected invite payload"));
    // The empty package list is valid by itself; the refusal comes from the absent "unavailable"
    // list.
    EXPECT_EQ(failureOf([] {
                  readClaimedKeyPackages(json{{"packages", json::array()}});
              }),
              QStringLiteral("unexpected claimed devices payload"));
    // The text "yes" must not count as a true flag, and the generation is read even though the
    // keys and signature that could accompany it are absent.
    const auto claimed = readClaimedKeyPackage(json{{"deviceId", "d"},
                                                    {"payload", "AQID"},
                                                    {"isLastResort", "yes"},
                                                    {"identityGeneration", 2}});
    EXPECT_FALSE(claimed.isLastResort);
    EXPECT_FALSE(claimed.deviceSignatureKey);
    EXPECT_EQ(claimed.identityGeneration, 2);
    EXPECT_EQ(readLinkState(json{{"state", "confirmed"}}), LinkState::confirmed);
    EXPECT_EQ(readLinkState(json{{"state", "expired"}}), LinkState::expired);
    EXPECT_EQ(readLinkState(json{{"state", 1}}), LinkState::pending);
    EXPECT_EQ(readLinkState(json::object()), LinkState::pending);
}

// Equal welcomes travel once, with the device ids listed beside them. A single differing welcome
// switches the whole body to one entry per device, equal ones included, in the order of the map.
// No welcomes leave the body as it was.
TEST(PackWelcomesTest, SharedWelcomeOrOneListEntryPerDevice)
{
    const QByteArray welcome("welcome bytes");
    QByteArray altered = welcome;
    // The length stays the same, so comparing sizes alone would wrongly treat the welcomes as
    // shared.
    altered[5] = 'X';
    struct Case
    {
        const char *name;
        WelcomeMap welcomes;
        // Equality of ordered_json also compares key order, so the order of the keys written here
        // is part of the expectation.
        nlohmann::ordered_json expected;
    };
    const std::string w = welcome.toBase64().toStdString();
    const std::string a = altered.toBase64().toStdString();
    const std::vector<Case> cases = {
        {"none", {}, nlohmann::ordered_json::object()},
        {"three equal",
         {{"d1", welcome}, {"d2", welcome}, {"d3", welcome}},
         {{"welcome", w}, {"welcomeFor", {"d1", "d2", "d3"}}}},
        {"one byte differs",
         {{"d1", welcome}, {"d2", altered}, {"d3", welcome}},
         {{"welcomes",
           {{{"deviceId", "d1"}, {"payload", w}},
            {{"deviceId", "d2"}, {"payload", a}},
            {{"deviceId", "d3"}, {"payload", w}}}}}},
    };
    for (const auto &c : cases) {
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        packWelcomes(body, c.welcomes);
        EXPECT_EQ(body, c.expected) << c.name;
    }
}

// The field is handed over only from a 409 whose body is an object containing it. Another status,
// an array, an object without the field and a timeout without a reply must each give nothing.
TEST(ConflictDetailTest, OnlyA409ObjectBodyCounts)
{
    const auto failure = [](int status, QByteArray body) {
        return HttpFailure(HttpFailure::Kind::status, HttpRequest(), HttpReply{status, body, {}});
    };
    EXPECT_EQ(conflictDetail(failure(409, R"({"currentEpoch":4})"), "currentEpoch"), json(4));
    EXPECT_FALSE(conflictDetail(failure(400, R"({"currentEpoch":4})"), "currentEpoch"));
    EXPECT_FALSE(conflictDetail(failure(409, R"([4])"), "currentEpoch"));
    EXPECT_FALSE(conflictDetail(failure(409, R"({"error":"epoch_taken"})"), "currentEpoch"));
    EXPECT_FALSE(
        conflictDetail(HttpFailure(HttpFailure::Kind::timeout, HttpRequest()), "currentEpoch"));
}

TEST(PathSegmentTest, EncodesOneSegmentAndRefusesDotSegments)
{
    EXPECT_EQ(pathSegment(QStringLiteral("0123abcdef")), QStringLiteral("0123abcdef"));
    // The dots may stay because the encoded slashes keep the text within one segment, so it cannot
    // climb to another path.
    EXPECT_EQ(pathSegment(QStringLiteral("../users/me")), QStringLiteral("..%2Fusers%2Fme"));
    // The percent sign is encoded too, as %25; otherwise a literal one could be read as the start
    // of an escape.
    EXPECT_EQ(pathSegment(QStringLiteral("a?b#c d%")), QStringLiteral("a%3Fb%23c%20d%25"));
    // These contain nothing to encode, yet would vanish or change the path's structure, so they
    // have to be refused.
    for (const char *bad : {"", ".", ".."})
        EXPECT_THROW(pathSegment(QString::fromLatin1(bad)), FormatException) << bad;
}
