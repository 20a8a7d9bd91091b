// A native call with a small argument (checkFile of a short path) made through the bridge and
// awaited on the UI thread, one after another as the application awaits them, against doing the
// same check with a direct call.
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core.h"
#include "bench_report.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <filesystem>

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

void directCall(benchmark::State &state)
{
    const std::string path = kPath.toStdString();
    for (auto _ : state) {
        std::error_code ignored;
        benchmark::DoNotOptimize(std::filesystem::exists(path, ignored));
    }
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

    for (int round = 0; round < BenchReport::kRounds; ++round) {
        benchmark::RegisterBenchmark("bridge_round_trip", bridgeRoundTrip)->MinTime(0.3);
        benchmark::RegisterBenchmark("direct_check", directCall)->MinTime(0.1);
    }
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    const double trip = report.seconds("bridge_round_trip");
    const double direct = report.seconds("direct_check");
    BenchReport::line("bridge_round_trip_us", trip * 1e6, "us", "<", 20);
    std::printf("bridge calls per second: %.0f; direct call: %.3f us; overhead per call: %.3f us\n",
                trip > 0 ? 1.0 / trip : 0.0, direct * 1e6, (trip - direct) * 1e6);
    return 0;
}
