/*
 * Pins the wording of the chat list's notices and how failures are sorted, with the clock fixed at
 * noon on 14 March 2026. Notices are compared in full or by the parts that vary. Failures are
 * wrapped as exception pointers, the form the functions take, so the tests also go through the
 * rethrowing and matching by type.
 */
#include "app/ui/home/chat_list_texts.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

using namespace kiveta;

// Makes GoogleTest print a QString as text when a comparison fails.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0));
const QString kOffline = QStringLiteral("Нет связи. Чаты из памяти компьютера");

} // namespace

TEST(ChatListTextsTest, OfflineStatusNamesTheDayAndTimeOfTheLastUpdate)
{
    struct Case
    {
        std::optional<QDateTime> updatedAt;
        QString expected;
    };
    // An absent time and an invalid one must give the same bare status. The rest go back in time:
    // today shows the hour alone, yesterday gets its word, a day of this year its date, and a day
    // of an earlier year the year as well, though 31 December is under three months back.
    const Case cases[] = {
        {std::nullopt, kOffline},
        {QDateTime(), kOffline},
        {QDateTime(QDate(2026, 3, 14), QTime(9, 5)), kOffline + ", обновлены в 09:05"},
        {QDateTime(QDate(2026, 3, 13), QTime(21, 5)), kOffline + ", обновлены вчера в 21:05"},
        {QDateTime(QDate(2026, 3, 5), QTime(7, 0)), kOffline + ", обновлены 5 марта в 07:00"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59)),
         kOffline + ", обновлены 31 декабря 2025 в 23:59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(offlineStatusText(c.updatedAt, kNow), c.expected);
    }
}

TEST(ChatListTextsTest, LogReportTellsATornEndFromALogStartedAnew)
{
    // The fields are the unreadable byte count, whether the log was started anew, and the path of
    // the saved remains. The count of 37 must appear in this text, while the second report does
    // not mention its 0.
    EXPECT_EQ(logOpenReportText({37, false, QStringLiteral("/d/history.bad")}),
              QStringLiteral("Конец сохранённых сообщений повреждён: 37 байт не прочитались. "
                             "Скорее всего, потеряно последнее записанное сообщение. Нечитаемое "
                             "сохранено рядом (/d/history.bad)."));
    EXPECT_EQ(logOpenReportText({0, true, QStringLiteral("/d/history.old")}),
              QStringLiteral("Сохранённые здесь сообщения не открылись — похоже, они от прежней "
                             "установки. История на этом устройстве начнётся заново; нечитаемое "
                             "сохранено рядом (/d/history.old)."));
}

TEST(ChatListTextsTest, CatchUpNoticeAddsTheFirstFailureOnItsOwnLine)
{
    // The notice without a failure serves as the base, so the second check pins just what is
    // added: one line break and the failure's text.
    const QString base = catchUpFailuresText(2, QString());
    EXPECT_TRUE(base.startsWith(QStringLiteral("Не удалось догнать изменения в чатах: 2. ")));
    EXPECT_EQ(catchUpFailuresText(2, QStringLiteral("Нет доступа")),
              base + QStringLiteral("\nНет доступа"));
}

TEST(ChatListTextsTest, StartFailuresAreToldApartByWhetherTheServerAnswered)
{
    // The parameter is generic so that make_exception_ptr stores the concrete type. Taking a
    // common base by value would slice the error, and the catch clauses that match by type would
    // miss it.
    const auto failure = [](auto error) { return std::make_exception_ptr(error); };
    const ChatListErrorTexts offline =
        chatListErrorTexts(failure(ApiException(QStringLiteral("Нет сети"))), QString());
    EXPECT_TRUE(offline.noConnection);
    EXPECT_EQ(offline.title, QStringLiteral("Нет связи с сервером"));
    EXPECT_TRUE(offline.explanation.startsWith(QStringLiteral("Сообщения на месте")));

    const ChatListErrorTexts refused =
        chatListErrorTexts(failure(ApiException(QStringLiteral("Сервер занят"), 503)), QString());
    EXPECT_FALSE(refused.noConnection);
    EXPECT_EQ(refused.title, QStringLiteral("Не удалось подготовить устройство"));
    EXPECT_EQ(refused.explanation, QStringLiteral("Сервер занят"));

    // With a null pointer the fallback is all there is to show, and it becomes the explanation
    // unchanged.
    EXPECT_EQ(chatListErrorTexts({}, QStringLiteral("Не удалось выйти")).explanation,
              QStringLiteral("Не удалось выйти"));

    EXPECT_TRUE(isStateLost(failure(MlsStateUnrecoverable(QStringLiteral("/s")))));
    EXPECT_TRUE(isStateLost(failure(MlsStateUnreadable(QStringLiteral("/s"), QStringLiteral("x")))));
    EXPECT_TRUE(isStateLost(failure(MessageHistoryUnrecoverable(QStringLiteral("/h")))));
    // Being offline must not count as lost state: the data on this computer is intact, and
    // starting over would be the wrong advice.
    EXPECT_FALSE(isStateLost(failure(ApiException(QStringLiteral("Нет сети")))));
    EXPECT_FALSE(isStateLost({}));
}
