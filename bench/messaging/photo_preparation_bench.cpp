// How late the UI thread's timers run while 20 large photos are prepared at once. Decoding,
// scaling and encoding run on worker threads, so the event loop should only see the hand-overs.
#include "app/messaging/attachments/photo_preparation.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "bench_report.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace kiveta;

constexpr int kPhotos = 20;
constexpr int kTickMs = 5;
constexpr int kRounds = 3;

QString writeLargeJpeg(const QString &folder)
{
    // A new QImage has uninitialised pixels; the two 2000-pixel halves below cover its full width
    // of 4000.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 2000, 3000, Qt::red);
    painter.fillRect(2000, 0, 2000, 3000, Qt::blue);
    // The painter has to let go of the image before the writer reads it.
    painter.end();
    const QString path = folder + QStringLiteral("/large.jpg");
    QImageWriter writer(path, "jpeg");
    writer.setQuality(95);
    if (!writer.write(image))
        return {};
    return path;
}

struct Round
{
    qint64 worstLatenessMs = 0;
    qint64 elapsedMs = 0;
    int prepared = 0;
};

// The path is taken by value so that the coroutine owns it across the suspension. Both counters
// belong to the caller and must outlive the task.
QCoro::Task<void> prepareOne(QString source, int *done, int *prepared)
{
    const std::optional<QString> result = co_await prepareImage(source);
    if (result) {
        ++*prepared;
        removePreparedPhoto(*result);
    }
    // Counted for failures too, or one bad photo would keep runRound waiting until its timeout.
    ++*done;
}

Round runRound(const QString &source)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    Round round;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // Lateness is the gap since the previous tick beyond the interval: ticks at 40 and 62 ms
        // give 62 - 40 - 5 = 17. Early ticks give a negative value, which the starting 0 absorbs.
        round.worstLatenessMs = std::max(round.worstLatenessMs, now - last - kTickMs);
        last = now;
    });
    // Started before the photos, so time spent on this thread while launching them also shows up
    // as a late first tick.
    ticker.start(kTickMs);
    int done = 0;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < kPhotos; ++i)
        tasks.push_back(prepareOne(source, &done, &round.prepared));
    kiveta::testing::waitUntil([&] { return done == kPhotos; }, std::chrono::minutes(5));
    ticker.stop();
    round.elapsedMs = clock.elapsed();
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to be
    // set earlier; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kiveta::testing::TempAppFolders folders;
    const QString source = writeLargeJpeg(folders.root());
    if (source.isEmpty()) {
        std::fprintf(stderr, "could not write the source photo\n");
        return 1;
    }
    // The least disturbed round counts, as for the other benchmarks.
    qint64 best = -1;
    for (int i = 0; i < kRounds; ++i) {
        const Round round = runRound(source);
        std::printf("round %d: %d of %d photos prepared in %lld ms, worst timer lateness %lld ms\n",
                    i + 1, round.prepared, kPhotos, static_cast<long long>(round.elapsedMs),
                    static_cast<long long>(round.worstLatenessMs));
        // A round with failed photos did less work, so its lateness would not be comparable; the
        // run ends without a result line.
        if (round.prepared != kPhotos) {
            std::fprintf(stderr, "photos failed to prepare\n");
            return 1;
        }
        // The -1 marks that no round has counted yet, since 0 is a valid lateness. Rounds of 9, 4
        // and 6 ms report 4.
        if (best < 0 || round.worstLatenessMs < best)
            best = round.worstLatenessMs;
    }
    bench::BenchReport::line("photo_preparation_ui_lateness_ms", double(best), "ms", "<", 20);
    return 0;
}
