// The home screen's first paint for an account whose 500 chats this computer keeps: from building
// the application root over the signed-in session to the end of the first paint that shows the
// chat list's rows, on the local backend (the session starts over the network beside it).
// The account's chats are made once; each run is a new root, and the session of the last one
// has ended before the next starts.

#include "bench/home/cached_chats_account.h"
#include "bench/home/paint_count.h"

#include "app/core/key_store_test_support.h"
#include "app/testing/temp_app_folders.h"
#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_list_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kiveta;
using namespace kiveta::bench;
using kiveta::testing::TestPerson;

namespace {

constexpr int kChats = 500;
constexpr int kRuns = 15;

struct FirstPaint
{
    double ms = 0;
    // When the root and its home page were built, and when the list's rows had come.
    double buildMs = 0;
    double rowsMs = 0;
    int rows = 0;
};

FirstPaint firstPaint(CachedChatsAccount &account, Observable<AppTheme> &theme)
{
    FirstPaint result;
    {
        QElapsedTimer clock;
        clock.start();
        AppRoot root(account.store, account.api, account.services, account.realtime, theme,
                     homeScreens());
        result.buildMs = double(clock.nsecsElapsed()) / 1e6;
        auto *page = qobject_cast<HomePage *>(root.currentPage());
        if (!page)
            throw std::runtime_error("the root shows no home page");
        PaintCount listPaints(page->chatList().viewport());
        root.resize(1280, 720);
        root.show();
        const QAbstractItemModel *rows = page->chatList().model();
        // The kept chats come with the page; this waits only if they did not.
        while (rows->rowCount() == 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        result.rowsMs = double(clock.nsecsElapsed()) / 1e6;
        // The window paints once it is exposed; the list's first paint with its rows ends the run.
        const int paintsBefore = listPaints.paints;
        while (listPaints.paints == paintsBefore && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        result.ms = double(clock.nsecsElapsed()) / 1e6;
        result.rows = rows->rowCount();
        if (listPaints.paints == paintsBefore)
            throw std::runtime_error("the chat list was not painted");
    }
    account.awaitSessionEnd();
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    try {
        kiveta::testing::startNativeCoreOnce();
        kiveta::testing::BackendFixture backend;
        TestPerson boris(backend);
        kiveta::testing::TempAppFolders folders;
        Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
        CachedChatsAccount anna(backend, kiveta::testing::freshSecureStorage(), preferences);
        anna.makeChats(boris, kChats);

        Observable<AppTheme> theme{AppTheme::light};
        // The first pays for fonts, styles and the first opening of the account's stores; it
        // is shown, not counted.
        const FirstPaint cold = firstPaint(anna, theme);
        std::vector<double> runs;
        std::vector<double> builds;
        std::vector<double> rowTimes;
        for (int i = 0; i < kRuns; ++i) {
            const FirstPaint run = firstPaint(anna, theme);
            if (run.rows < kChats) {
                std::fprintf(stderr, "the first paint showed %d rows, not the %d chats\n", run.rows,
                             kChats);
                return 1;
            }
            runs.push_back(run.ms);
            builds.push_back(run.buildMs);
            rowTimes.push_back(run.rowsMs);
        }
        std::printf("home screen's first paint with %d kept chats, median of %d: %.2f ms; root and "
                    "page built at %.2f ms, the list's rows there at %.2f ms (first run %.2f ms, "
                    "%d rows)\n",
                    kChats, kRuns, median(runs), median(builds), median(rowTimes), cold.ms,
                    cold.rows);
        std::printf("BENCH home_first_paint_500_ms %.2f ms target <= 100\n", median(runs));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "home_first_paint_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
