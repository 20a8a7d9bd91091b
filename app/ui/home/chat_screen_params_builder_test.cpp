/*
 * Checks who a removed device waits for and the banner text built from that name. One table drives
 * ownDeviceAwaitsReadd and waitingPartyName over the same groups, and a last group checks
 * awaitsReaddBanner whole.
 */
#include "app/ui/home/chat_screen_params_builder.h"

#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;

MemberRecord member(const QString &deviceId, const QString &name)
{
    MemberRecord record;
    record.deviceId = deviceId;
    // The user id differs from the device id, \"b\" giving \"user-b\", so an alias lookup by
    // device id would miss.
    record.userId = u"user-"_s + deviceId;
    record.displayName = name;
    return record;
}

TEST(ChatScreenParamsBuilder, aRemovedDeviceWaitsForWhoeverCanAddItBack)
{
    struct Case
    {
        const char *name;
        bool direct;
        QList<MemberRecord> members;
        QList<MemberRecord> pendingRemovals;
        bool awaits;
        QString waiting;
    };
    const MemberRecord own = member(u"own"_s, u"Анна"_s);
    const MemberRecord boris = member(u"b"_s, u"Борис"_s);
    // waiting is checked even where awaits is false, because waitingPartyName looks only at
    // isDirect and members, not at pendingRemovals.
    const Case cases[] = {
        {"removed and not back: a group", false, {boris}, {own}, true,
         u"кто-нибудь из участников"_s},
        {"a direct chat names its first member by the local name", true, {boris}, {own}, true,
         u"Боря"_s},
        {"a direct chat without members", true, {}, {own}, true, u"собеседник"_s},
        {"back among the members already", true, {boris, own}, {own}, false, u"Боря"_s},
        {"someone else's removal", false, {own}, {boris}, false, u"кто-нибудь из участников"_s},
    };
    // Only Борис has an alias, so the expected Боря proves that the local name is preferred to
    // displayName.
    const AliasOf aliasOf = [&boris](const QString &userId) -> std::optional<QString> {
        return userId == boris.userId ? std::optional<QString>(u"Боря"_s) : std::nullopt;
    };
    for (const Case &c : cases) {
        GroupRecord group;
        group.isDirect = c.direct;
        group.members = c.members;
        group.pendingRemovals = c.pendingRemovals;
        EXPECT_EQ(ownDeviceAwaitsReadd(group, own.deviceId), c.awaits) << c.name;
        EXPECT_EQ(waitingPartyName(group, aliasOf), c.waiting) << c.name;
    }
    // pendingRemovals stays empty: the banner does not check whether the device is really waiting.
    GroupRecord direct;
    direct.isDirect = true;
    direct.members = {boris};
    EXPECT_EQ(awaitsReaddBanner(direct, aliasOf),
              u"Сообщения на месте. Отправить сообщение можно будет, когда Боря откроет "
              "приложение и вернёт вас в чат."_s);
}

} // namespace
} // namespace kiveta
