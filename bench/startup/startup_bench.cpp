// Measures the wall time from starting a program to its first drawn frame, for kiveta and for a
// bare Qt program, alternating runs in one session, and prints the ratio of the medians.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double startToFirstFrameMs(const QString &program, bool kiveta)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (kiveta) {
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        env.insert(QStringLiteral("KIVETA_BENCH_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("KIVETA_CORE_DIR"), QStringLiteral(KIVETA_CORE_FOLDER));
        env.insert(QStringLiteral("KIVETA_API_BASE"), QStringLiteral("http://127.0.0.1:9/api"));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    while (process.waitForReadyRead(20000)) {
        if (process.readAllStandardOutput().contains("first-frame"))
            break;
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    if (process.state() != QProcess::NotRunning)
        process.kill();
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    constexpr int kRuns = 15;
    std::vector<double> kiveta;
    std::vector<double> bare;
    // One warm-up each, so both start from a warm file cache.
    startToFirstFrameMs(QStringLiteral(KIVETA_PROGRAM), true);
    startToFirstFrameMs(QStringLiteral(BARE_QT_PROGRAM), false);
    for (int i = 0; i < kRuns; ++i) {
        kiveta.push_back(startToFirstFrameMs(QStringLiteral(KIVETA_PROGRAM), true));
        bare.push_back(startToFirstFrameMs(QStringLiteral(BARE_QT_PROGRAM), false));
    }
    const double k = median(kiveta);
    const double b = median(bare);
    std::printf("start to first frame, median of %d: kiveta %.1f ms, bare Qt %.1f ms\n", kRuns, k, b);
    std::printf("BENCH startup_vs_bare_qt %.3f ratio target <= 1.3\n", k / b);
    return 0;
}
