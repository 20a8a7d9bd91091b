// A native call with a small argument (checkFile of a short path) made through the bridge and
// awaited on the UI thread, one after another as the application awaits them, against doing the
// same check with a direct call, and against the machine's floor for the same hand-off: the UI
// thread wakes a waiting thread through a condition variable and that thread posts back to the
// UI thread's event loop, as the native core's workers post their replies.
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core.h"
#include "bench_report.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using kiveta::bench::BenchReport;

namespace {

const QString kPath = QStringLiteral("/tmp");

QCoro::Task<void> callInTurn(benchmark::State &state, QEventLoop &loop)
{
    for (auto _ : state) {
        // Moved in, never copied inside the co_await: this compiler destroys such a copy twice.
        QString path = kPath;
        const bool exists = co_await kiveta::checkFile(std::move(path));
        benchmark::DoNotOptimize(exists);
    }
    loop.quit();
}

void bridgeRoundTrip(benchmark::State &state)
{
    QEventLoop loop;
    auto calls = callInTurn(state, loop);
    if (!calls.isReady())
        loop.exec();
}

// A short call, which the core runs on the calling thread; its reply still comes through the
// event loop.
QCoro::Task<void> shortCallsInTurn(benchmark::State &state, QEventLoop &loop)
{
    const QByteArray key(32, 'k');
    for (auto _ : state) {
        QString group = QStringLiteral("g1");
        const QString name = co_await kiveta::archiveEntryName(key, std::move(group), 7);
        benchmark::DoNotOptimize(name.size());
    }
    loop.quit();
}

void bridgeShortRoundTrip(benchmark::State &state)
{
    QEventLoop loop;
    auto calls = shortCallsInTurn(state, loop);
    if (!calls.isReady())
        loop.exec();
}

void directCall(benchmark::State &state)
{
    const std::string path = kPath.toStdString();
    for (auto _ : state) {
        std::error_code ignored;
        benchmark::DoNotOptimize(std::filesystem::exists(path, ignored));
    }
}

// A thread that, each time it is asked, posts `answer` to the UI thread's event loop.
class EventLoopHandoff
{
public:
    explicit EventLoopHandoff(QObject &uiObject)
        : m_uiObject(uiObject)
        , m_partner([this] { answer(); })
    {}
    ~EventLoopHandoff()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_asked.notify_one();
        m_partner.join();
    }

    void ask(std::function<void()> *answer)
    {
        {
            std::lock_guard lock(m_mutex);
            m_answer = answer;
        }
        m_asked.notify_one();
    }

private:
    void answer()
    {
        for (;;) {
            std::function<void()> *answer = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_asked.wait(lock, [&] { return m_stopping || m_answer; });
                if (m_stopping)
                    return;
                answer = std::exchange(m_answer, nullptr);
            }
            QMetaObject::invokeMethod(
                &m_uiObject, [answer] { (*answer)(); }, Qt::QueuedConnection);
        }
    }

    QObject &m_uiObject;
    std::mutex m_mutex;
    std::condition_variable m_asked;
    std::function<void()> *m_answer = nullptr;
    bool m_stopping = false;
    std::thread m_partner;
};

EventLoopHandoff *gHandoff = nullptr;

void threadToEventLoop(benchmark::State &state)
{
    QEventLoop loop;
    std::function<void()> next = [&] {
        if (state.KeepRunning())
            gHandoff->ask(&next);
        else
            loop.quit();
    };
    next();
    loop.exec();
}

QCoro::Task<void> start(QEventLoop &loop, bool &started)
{
    try {
        co_await kiveta::startNativeCore();
        started = true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the native core did not start: %s\n", error.what());
    }
    loop.quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty(kiveta::kNativeCoreDirVariable))
        qputenv(kiveta::kNativeCoreDirVariable, KIVETA_CORE_FOLDER);
    QEventLoop loop;
    bool started = false;
    auto starting = start(loop, started);
    if (!starting.isReady())
        loop.exec();
    if (!started)
        return 1;

    QObject uiObject;
    EventLoopHandoff handoff(uiObject);
    gHandoff = &handoff;
    for (int round = 0; round < BenchReport::kHandoffRounds; ++round) {
        benchmark::RegisterBenchmark("bridge_round_trip", bridgeRoundTrip)->MinTime(0.2);
        benchmark::RegisterBenchmark("thread_to_event_loop", threadToEventLoop)->MinTime(0.2);
        benchmark::RegisterBenchmark("bridge_short_round_trip", bridgeShortRoundTrip)->MinTime(0.2);
        benchmark::RegisterBenchmark("direct_check", directCall)->MinTime(0.1);
    }
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    const double trip = report.seconds("bridge_round_trip");
    const double direct = report.seconds("direct_check");
    const double ratio = report.reportAgainstFloor("bridge_round_trip", "bridge_short_round_trip",
                                                   "thread_to_event_loop");
    BenchReport::line("bridge_vs_thread_handoff", ratio, "ratio", "<=", 1.5);
    BenchReport::line("bridge_round_trip_us", trip * 1e6, "us", "<", 20);
    std::printf("bridge calls per second: %.0f; direct call: %.3f us; overhead per call: %.3f us\n",
                trip > 0 ? 1.0 / trip : 0.0, direct * 1e6, (trip - direct) * 1e6);
    return 0;
}
