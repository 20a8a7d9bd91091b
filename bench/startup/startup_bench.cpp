// Measures the wall time from starting a program to its first drawn frame for kiveta and for two
// plain Qt programs (a sign-in form of stock widgets, and an empty window), alternating the runs
// in one session, and prints the medians and kiveta's ratio to the form.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 31;

struct Program
{
    const char *name;
    QString path;
    bool kiveta;
    std::vector<double> runsMs;
};

double startToFirstFrameMs(const Program &program)
{
    QTemporaryDir home;
    // A desktop session's runtime folder lives in memory.
    QTemporaryDir runtime(QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/kiveta-bench-XXXXXX")
                              : QDir(QDir::tempPath()).filePath(QStringLiteral("kiveta-bench-XXXXXX")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A desktop's screen, on which kiveta opens at its preferred size, the size the reference
    // programs draw (the offscreen platform's own 800x600 screen would shrink kiveta's window).
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=" KIVETA_BENCH_SCREEN));
    if (program.kiveta) {
        // A first start: the application's own folders are missing inside the session's base
        // folders, which exist as on any desktop; no stored session, a backend that never answers.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("KIVETA_BENCH_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("KIVETA_CORE_DIR"), QStringLiteral(KIVETA_CORE_FOLDER));
        env.insert(QStringLiteral("KIVETA_API_BASE"), QStringLiteral("http://127.0.0.1:9/api"));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, {});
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
    std::array<Program, 3> programs{{
        {"kiveta", QStringLiteral(KIVETA_PROGRAM), true, {}},
        {"Qt form", QStringLiteral(QT_FORM_PROGRAM), false, {}},
        {"empty Qt window", QStringLiteral(BARE_QT_PROGRAM), false, {}},
    }};
    // One warm-up each, so all start from a warm file cache and a running secret service.
    for (const Program &program : programs)
        startToFirstFrameMs(program);
    // Alternating, so a busy moment of the machine falls on all of them alike.
    for (int i = 0; i < kRuns; ++i) {
        for (Program &program : programs)
            program.runsMs.push_back(startToFirstFrameMs(program));
    }
    const double kiveta = median(programs[0].runsMs);
    const double form = median(programs[1].runsMs);
    const double bare = median(programs[2].runsMs);
    std::printf("start to first frame, median of %d alternating runs: kiveta %.1f ms, Qt form "
                "%.1f ms, empty Qt window %.1f ms (kiveta / empty window %.3f)\n",
                kRuns, kiveta, form, bare, kiveta / bare);
    std::printf("BENCH startup_vs_qt_form %.3f ratio target <= 1.3\n", kiveta / form);
    std::printf("BENCH startup_first_frame_ms %.1f ms target < 60\n", kiveta);
    return 0;
}
