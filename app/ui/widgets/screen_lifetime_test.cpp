#include "app/ui/widgets/screen_lifetime.h"

#include "app/testing/run_task.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::waitUntil;

namespace {

// An API whose every call stays pending until the test settles it.
class FakeApi : public QObject
{
public:
    struct Call
    {
        QString key;
        std::coroutine_handle<> waiter;
        std::optional<QString> reply;
    };

    QCoro::Task<QString> fetch(QString key)
    {
        auto call = std::make_shared<Call>();
        call->key = key;
        m_calls.push_back(call);
        Pending pending{call.get()};
        co_await pending;
        if (!call->reply)
            throw std::runtime_error("refused");
        co_return *call->reply;
    }

    std::size_t pending() const { return m_calls.size(); }
    // Settles the oldest pending call (or the one for `key`) with the reply, or fails it without
    // one.
    void settle(std::optional<QString> reply, const QString &key = QString())
    {
        auto found = std::find_if(m_calls.begin(), m_calls.end(), [&](const auto &call) {
            return key.isEmpty() || call->key == key;
        });
        auto call = *found;
        m_calls.erase(found);
        call->reply = std::move(reply);
        call->waiter.resume();
    }

private:
    struct Pending
    {
        Call *call;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { call->waiter = waiter; }
        void await_resume() const noexcept {}
    };
    std::vector<std::shared_ptr<Call>> m_calls;
};

// A screen as the application's screens are built: it loads for a key through the API it was
// handed, listens to an object it does not own, runs a refresh timer and tells failures in a
// notice.
class ProbeScreen : public QWidget
{
public:
    ProbeScreen(FakeApi &api, QObject &watched, QWidget *parent)
        : QWidget(parent)
        , m_api(api)
    {
        m_life.listen(&watched, &QObject::objectNameChanged, [this] { ++heard; });
        m_life.timer(10ms, false, [this] { ++ticks; })->start();
    }

    QCoro::Task<void> load(QString key)
    {
        m_life.keyChanged();
        const ScreenLifetime::Mark mark = m_life.mark();
        QString reply;
        try {
            reply = co_await m_api.fetch(key);
        } catch (const std::exception &) {
            if (mark)
                showSnackText(this, QStringLiteral("Не удалось загрузить"));
            co_return;
        }
        if (mark)
            value = reply;
    }

    void dispose() { m_life.dispose(); }

    QString value;
    int heard = 0;
    int ticks = 0;

private:
    FakeApi &m_api;
    ScreenLifetime m_life;
};

class ScreenLifetimeTest : public ::testing::Test
{
protected:
    ScreenLifetimeTest()
    {
        window.resize(400, 300);
        new QVBoxLayout(&window);
        window.show();
    }
    ProbeScreen *open()
    {
        auto *screen = new ProbeScreen(api, watched, &window);
        window.layout()->addWidget(screen);
        screen->show();
        return screen;
    }
    // The load runs detached from the test, as a screen's click handler runs it.
    static void start(QCoro::Task<void> task) { running.push_back(std::move(task)); }
    QString snack() const
    {
        SnackBar *bar = SnackBar::of(const_cast<QWidget *>(&window));
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    static inline std::vector<QCoro::Task<void>> running;
    FakeApi api;
    QObject watched;
    QWidget window;
};

TEST_F(ScreenLifetimeTest, AStepThatFinishesAfterTheScreenClosedChangesNothing)
{
    struct Case
    {
        const char *name;
        std::optional<QString> reply;
    };
    for (const Case &c : {Case{"success", QStringLiteral("ответ")}, Case{"failure", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        QPointer<ProbeScreen> screen = open();
        start(screen->load(QStringLiteral("a")));
        ASSERT_EQ(api.pending(), 1u);
        delete screen;
        api.settle(c.reply);
        QApplication::processEvents();
        EXPECT_TRUE(snack().isEmpty());
    }
    // The same screen still open does write and does tell.
    ProbeScreen *screen = open();
    start(screen->load(QStringLiteral("a")));
    api.settle(std::nullopt);
    EXPECT_EQ(snack(), QStringLiteral("Не удалось загрузить"));
    start(screen->load(QStringLiteral("a")));
    api.settle(QStringLiteral("ответ"));
    EXPECT_EQ(screen->value, QStringLiteral("ответ"));
}

TEST_F(ScreenLifetimeTest, OnlyTheLoadForTheCurrentKeyIsKept)
{
    ProbeScreen *screen = open();
    start(screen->load(QStringLiteral("old")));
    start(screen->load(QStringLiteral("new")));
    // The reply for the newer key comes first; the older one neither overwrites it nor tells.
    api.settle(QStringLiteral("новый"), QStringLiteral("new"));
    api.settle(QStringLiteral("старый"), QStringLiteral("old"));
    EXPECT_EQ(screen->value, QStringLiteral("новый"));
    start(screen->load(QStringLiteral("next")));
    start(screen->load(QStringLiteral("last")));
    api.settle(std::nullopt, QStringLiteral("next"));
    EXPECT_TRUE(snack().isEmpty()) << "the stale load's failure was told";
}

TEST_F(ScreenLifetimeTest, AfterDisposeNoListenerOrTimerFiresAndHandedObjectsStay)
{
    ProbeScreen *screen = open();
    watched.setObjectName(QStringLiteral("one"));
    ASSERT_TRUE(waitUntil([&] { return screen->ticks > 0; }));
    ASSERT_EQ(screen->heard, 1);

    screen->dispose();
    const int ticks = screen->ticks;
    watched.setObjectName(QStringLiteral("two"));
    QTest::qWait(50);
    EXPECT_EQ(screen->heard, 1);
    EXPECT_EQ(screen->ticks, ticks);
    // Loads started after dispose write nothing either; the API it was handed still works.
    start(screen->load(QStringLiteral("a")));
    api.settle(QStringLiteral("ответ"));
    EXPECT_TRUE(screen->value.isEmpty());
}

} // namespace
