/*
 * Drives the pull widget in real time, first through its gesture methods and then through mouse
 * events sent to the list's viewport. A fixture counts refreshes and keeps each one pending until
 * the test ends it, so the busy state can be observed. The waits are built from the widget's own
 * delay and hold constants plus slack, and they run the event loop that the timer and animation
 * need.
 */
#include "app/ui/widgets/pull_to_refresh.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// The time from reaching the distance to the refresh: 300 + 1000 = 1300 ms.
constexpr int kFullHoldMs = PullToRefresh::kHoldDelayMs + PullToRefresh::kHoldMs;

// A list that counts its refreshes; each refresh runs until `finish` is emitted.
struct Fixture
{
    Fixture()
    {
        list = new QListWidget;
        for (int i = 0; i < 30; ++i)
            list->addItem(QStringLiteral("Строка %1").arg(i));
        pull = std::make_unique<PullToRefresh>(list, [this]() -> QCoro::Task<void> {
            ++refreshes;
            co_await qCoro(&finisher, &QObject::objectNameChanged);
        });
        pull->resize(300, 400);
        pull->show();
    }

    // The signal fires only when the name really changes, so each call makes it one character
    // longer.
    void finish() { finisher.setObjectName(finisher.objectName() + QLatin1Char('x')); }

    // Goes straight to the viewport, where the widget's event filter sees it. The y is relative to
    // the viewport, and buttons holds those still down after the event, none for a release.
    void mouse(QEvent::Type type, int y, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(150, y), list->viewport()->mapToGlobal(QPointF(150, y)),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }

    // Not owned here: the pull widget takes the list as its child and deletes it.
    QListWidget *list;
    std::unique_ptr<PullToRefresh> pull;
    QObject finisher;
    int refreshes = 0;
};

} // namespace

TEST(PullToRefreshTest, APullOfAHundredHeldThroughTheBarRefreshesOncePerGesture)
{
    Fixture f;
    f.pull->gestureStarted();
    f.pull->dragged(-99);
    QTest::qWait(kFullHoldMs + 200);
    EXPECT_EQ(f.refreshes, 0) << "99 px is not enough";
    EXPECT_EQ(f.pull->holdProgress(), 0);

    // The distance adds up within a gesture, so 99 and 1 make exactly the 100 that is needed.
    f.pull->dragged(-1);
    // 300 ms of delay and 500 of the 1000 ms hold put the bar near its middle. The next wait
    // brings the total to 1450 ms, past the end at 1300.
    QTest::qWait(PullToRefresh::kHoldDelayMs + PullToRefresh::kHoldMs / 2);
    EXPECT_GT(f.pull->holdProgress(), 0);
    EXPECT_LT(f.pull->holdProgress(), 1);
    QTest::qWait(PullToRefresh::kHoldMs / 2 + 150);
    EXPECT_EQ(f.refreshes, 1);
    EXPECT_TRUE(f.pull->refreshing());
    EXPECT_EQ(f.pull->holdProgress(), 0);

    // Holding on within the same gesture does not refresh again.
    f.pull->dragged(-150);
    QTest::qWait(kFullHoldMs + 200);
    EXPECT_EQ(f.refreshes, 1);
    f.finish();
    // Gives the event loop a turn so that the resumed coroutine can clear the busy state.
    QTest::qWait(20);
    EXPECT_FALSE(f.pull->refreshing());

    f.pull->gestureEnded();
    f.pull->gestureStarted();
    f.pull->dragged(-120);
    QTest::qWait(kFullHoldMs + 200);
    EXPECT_EQ(f.refreshes, 2) << "the next gesture refreshes again";
    f.finish();
}

TEST(PullToRefreshTest, LettingGoOrPushingBackDuringTheBarCancels)
{
    Fixture f;
    f.pull->gestureStarted();
    f.pull->dragged(-120);
    // About 600 ms in, the bar is some 30 percent full, so there is a running hold to cancel.
    QTest::qWait(PullToRefresh::kHoldDelayMs + 300);
    ASSERT_GT(f.pull->holdProgress(), 0);
    f.pull->gestureEnded();
    EXPECT_EQ(f.pull->holdProgress(), 0);

    f.pull->gestureStarted();
    f.pull->dragged(-120);
    QTest::qWait(PullToRefresh::kHoldDelayMs + 300);
    f.pull->dragged(5);
    EXPECT_EQ(f.pull->holdProgress(), 0);
    QTest::qWait(kFullHoldMs + 200);
    EXPECT_EQ(f.refreshes, 0);
}

TEST(PullToRefreshTest, APointerDragDownFromTheTopPullsAndIsNoClick)
{
    Fixture f;
    QSignalSpy clicked(f.list, &QListWidget::itemClicked);
    f.mouse(QEvent::MouseButtonPress, 10, Qt::LeftButton);
    // Twelve steps of 10 px pull 120 in all; the distance of 100 is reached at y = 110, and the
    // button stays down during the wait.
    for (int y = 20; y <= 130; y += 10)
        f.mouse(QEvent::MouseMove, y, Qt::LeftButton);
    QTest::qWait(kFullHoldMs + 200);
    f.mouse(QEvent::MouseButtonRelease, 130, Qt::NoButton);
    EXPECT_EQ(f.refreshes, 1);
    EXPECT_TRUE(clicked.isEmpty());
    f.finish();

    // Scrolled away from the top, the same drag is the list's own.
    f.list->verticalScrollBar()->setValue(5);
    // The press finds the list scrolled, so no pointer gesture begins and the count stays at 1.
    f.mouse(QEvent::MouseButtonPress, 10, Qt::LeftButton);
    for (int y = 20; y <= 130; y += 10)
        f.mouse(QEvent::MouseMove, y, Qt::LeftButton);
    QTest::qWait(kFullHoldMs + 200);
    f.mouse(QEvent::MouseButtonRelease, 130, Qt::NoButton);
    EXPECT_EQ(f.refreshes, 1);
}
