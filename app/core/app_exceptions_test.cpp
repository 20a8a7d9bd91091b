/*
 * Pins the exact text that exceptions and enumerations turn into, and how stored names and
 * positions turn back into members. The first two tests each build a table of actual and expected
 * strings and compare it in one loop. The last test goes the other way, through the lookups by
 * name and by index, where unknown input must give an empty optional and not some member. A
 * renamed member or a reworded message fails here even though it still compiles.
 */
#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiveta;

TEST(TextFormsTest, FailureTypes)
{
    // Carries a status so that the RotationRefused row can show what is taken from it: the message
    // "Нет доступа" appears in that text, the 403 does not.
    const ApiException refusal(QStringLiteral("Нет доступа"), 403);
    // An absent number is written as "null", both for a status and for a message id. The
    // AlreadyInGroup rows expect the name inside U+2068 and U+2069 with its own U+202E removed.
    // The EpochRaceLost row with the id "%2%1" checks that an argument is not read as a
    // placeholder: filling the template one argument at a time would replace the "%1" inside the
    // id with 3 and spoil the text.
    const std::vector<std::pair<QString, QString>> cases = {
        {ApiException(QStringLiteral("Не найдено"), 404).text(), QStringLiteral("ApiException(404): Не найдено")},
        {ApiException(QStringLiteral("Нет связи")).text(), QStringLiteral("ApiException(null): Нет связи")},
        {SessionGone().text(), QStringLiteral("SessionGone")},
        {StateKeyCorrupted(QStringLiteral("bad slot")).text(), QStringLiteral("StateKeyCorrupted: bad slot")},
        {AppAlreadyOpen().text(),
         QStringLiteral("Kiveta уже открыта в другом окне. Закройте его и нажмите «Повторить».")},
        {DirectChatExists(QStringLiteral("g7")).text(), QStringLiteral("DirectChatExists(g7)")},
        {EpochTaken(12).text(), QStringLiteral("EpochTaken(12)")},
        {GroupIdentityMismatch(QStringLiteral("g1")).text(),
         QStringLiteral("GroupIdentityMismatch(g1): сервер выдал чужую группу")},
        {AlreadyInGroup(QStringLiteral("Аня")).text(), QStringLiteral("\u2068Аня\u2069 уже в группе")},
        {AlreadyInGroup(QStringLiteral("Eve\u202Egnp")).text(), QStringLiteral("\u2068Evegnp\u2069 уже в группе")},
        {RotationRefused(QStringLiteral("g2"), refusal).text(), QStringLiteral("RotationRefused(g2): Нет доступа")},
        {EpochRaceLost(QStringLiteral("g1"), 5).text(),
         QStringLiteral("EpochRaceLost(g1): эпоха занята другими 5 раз подряд")},
        {EpochRaceLost(QStringLiteral("%2%1"), 3).text(),
         QStringLiteral("EpochRaceLost(%2%1): эпоха занята другими 3 раз подряд")},
        {ImpostorDevice(QStringLiteral("d1"), IdentityVerdict::forged).text(),
         QStringLiteral("ImpostorDevice(d1, IdentityVerdict.forged)")},
        {MessageAlreadyAccepted(41, {}).text(), QStringLiteral("MessageAlreadyAccepted(41)")},
        {MessageAlreadyAccepted(std::nullopt, {}).text(), QStringLiteral("MessageAlreadyAccepted(null)")},
        {MessageGenerationTaken().text(), QStringLiteral("MessageGenerationTaken")},
        {MessageEpochAhead(9).text(), QStringLiteral("MessageEpochAhead(9)")},
        {MessageHistoryUnrecoverable(QStringLiteral("/h.bin")).text(),
         QStringLiteral("MessageHistoryUnrecoverable: архив /h.bin есть, ключа к нему нет")},
        {MlsStateUnrecoverable(QStringLiteral("/m.bin")).text(),
         QStringLiteral("MlsStateUnrecoverable: состояние /m.bin есть, ключа к нему нет")},
        {MlsStateUnreadable(QStringLiteral("/m.bin"), QStringLiteral("bad tag")).text(),
         QStringLiteral("MlsStateUnreadable: состояние /m.bin не открывается (bad tag)")},
        {PlacesNotSupported().text(), QStringLiteral("PlacesNotSupported()")},
        {ReceiptsNotSupported().text(), QStringLiteral("ReceiptsNotSupported()")},
        {ReceiptSettingChanged().text(), QStringLiteral("ReceiptSettingChanged()")},
        {ReceiptGroupTooLarge().text(), QStringLiteral("ReceiptGroupTooLarge()")},
        {ArchiveEnvelopeLocked().text(), QStringLiteral("ArchiveEnvelopeLocked")},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all wrong rows; the two
    // printed strings tell which row failed.
    for (const auto &[actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(TextFormsTest, EnumerationsUseTheirNameAPointAndTheMember)
{
    // The part before the point is a string kept for each type and may differ from the C++ name:
    // DeliveryState prints as "_Delivery", LoginMode as "_Mode". The member part drops the
    // underscore that C++ needs in register_, because "register" is a reserved word.
    const std::vector<std::pair<QString, QString>> cases = {
        {enumText(SessionEnd::expired), QStringLiteral("SessionEnd.expired")},
        {enumText(AppTab::settings), QStringLiteral("AppTab.settings")},
        {enumText(DeliveryState::done), QStringLiteral("_Delivery.done")},
        {enumText(LoginMode::register_), QStringLiteral("_Mode.register")},
        {enumText(EmailStep::code), QStringLiteral("_Step.code")},
        {enumText(ThemeFamily::nord), QStringLiteral("_Family.nord")},
        {enumText(CrashSource::optional), QStringLiteral("CrashSource.optional")},
        {enumText(PasswordKeyError::badEnvelope), QStringLiteral("PasswordKeyError.badEnvelope")},
        {enumText(AppTheme::nordDark), QStringLiteral("AppTheme.nordDark")},
        {enumText(FormatStyle::code), QStringLiteral("FormatStyle.code")},
    };
    for (const auto &[actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(TextFormsTest, StoredNamesAndNativePositionsMapBack)
{
    // Lookup by name is case-sensitive: "nordLight" is found, while "NordLight" in the next check
    // gives nullopt.
    EXPECT_EQ(enumFromName<AppTheme>(QStringLiteral("nordLight")), AppTheme::nordLight);
    EXPECT_EQ(enumFromName<AppTheme>(QStringLiteral("NordLight")), std::nullopt);
    // The stored form is "register" without the underscore, the same spelling that enumText
    // prints.
    EXPECT_EQ(enumFromName<LoginMode>(QStringLiteral("register")), LoginMode::register_);
    EXPECT_EQ(enumFromIndex<LocalRecordError>(1), LocalRecordError::badRecord);
    // Valid indexes run from 0 to count - 1. LocalRecordError ends at index 1, so 2 is the first
    // one refused; a negative index is refused as well.
    EXPECT_EQ(enumFromIndex<LocalRecordError>(2), std::nullopt);
    EXPECT_EQ(enumFromIndex<ArchiveError>(-1), std::nullopt);
    // Adding or removing a CrashSource member changes this count. Index 13 is the last of the 14,
    // so the next check also fails if the final member moves.
    EXPECT_EQ(enumCount<CrashSource>(), 14u);
    EXPECT_EQ(memberName(static_cast<CrashSource>(13)), QStringLiteral("optional"));
}
