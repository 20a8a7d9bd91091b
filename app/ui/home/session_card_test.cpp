/*
 * Builds cards for four session states and reads back what a user would see on them. One finished
 * and one failed step are recorded once and shared by the cases, while status and card are new in
 * each. The cards are never shown, so visibility is asked relative to the card.
 */
#include "app/ui/home/session_card.h"

#include "app/session/session_starter.h"
#include "app/testing/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

QCoro::Task<int> failingStep()
{
    throw std::runtime_error("нет связи");
    // Never reached, but the co_return makes this a coroutine: the exception then surfaces when
    // the task is awaited and not at the call.
    co_return 0;
}

QCoro::Task<int> quickStep()
{
    co_return 1;
}

QStringList shownTexts(const SessionCard &card)
{
    QStringList texts;
    // Labels are found in the order the card creates them, which puts the state heading first.
    // Hidden and empty labels are left out.
    for (const QLabel *label : card.findChildren<QLabel *>())
        if (label->isVisibleTo(&card) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

TEST(SessionCardTest, TheCardTellsTheSessionsStateAndStepsAndOffersANewTryOnlyAfterAFailure)
{
    SessionSteps steps;
    runTask(steps.run<int>(QStringLiteral("список групп"), quickStep));
    // The failure has to reach the caller as well as be recorded as a step, which the texts below
    // check.
    EXPECT_THROW(runTask(steps.run<int>(QStringLiteral("движки групп"), failingStep)),
                 std::runtime_error);
    struct Case
    {
        SessionPhase phase;
        bool fromCache;
        QString state;
        bool retry;
    };
    const Case cases[] = {
        {SessionPhase::starting, false, QStringLiteral("Сеанс запускается"), false},
        {SessionPhase::running, false,
         QStringLiteral("Сеанс работает, все службы аккаунта запущены"), false},
        {SessionPhase::running, true,
         QStringLiteral("Сеанс работает из кэша этого компьютера, ждёт связи"), false},
        {SessionPhase::failed, false, QStringLiteral("Сеанс не запустился: нет связи"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state.toStdString());
        SessionStatus status;
        status.setPhase(c.phase, c.phase == SessionPhase::failed ? QStringLiteral("нет связи")
                                                                 : QString());
        status.setRunningFromCache(c.fromCache);
        // This is the only note set, so the notes label holds exactly this line. A second note
        // would join it in the same label and the exact match below would fail.
        status.setArchivePasswordPrompt(true);
        SessionCard card;
        card.setSession(QStringLiteral("anna"), status, steps, c.phase == SessionPhase::failed);
        const QStringList texts = shownTexts(card);
        // value(0) gives an empty string for an empty list, so a card without texts fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(texts.value(0), c.state);
        EXPECT_TRUE(texts.contains(QStringLiteral("Для архива нужен пароль аккаунта.")));
        EXPECT_TRUE(texts.contains(QStringLiteral("список групп")));
        EXPECT_TRUE(texts.contains(QStringLiteral("движки групп")));
        // The comma belongs to the label and time format of a step that has ended, and the count
        // of one shows that the finished step doesn't read as failed.
        EXPECT_EQ(texts.filter(QStringLiteral("не удалось, ")).size(), 1)
            << "the failed step reads so: " << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(card.accessibleDescription().startsWith(QStringLiteral("Аккаунт anna: ")));
        QPushButton *retry = card.findChild<QPushButton *>();
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->isVisibleTo(&card), c.retry);
        if (c.retry) {
            // The spy is in place before the click, since it records only signals emitted after it
            // connects.
            QSignalSpy asked(&card, &SessionCard::retryAsked);
            retry->click();
            EXPECT_EQ(asked.count(), 1);
        }
    }
}

} // namespace
