// Builds the application root over a signed-out session store and times it up to its first
// painted frame, with the real sign-in screen and with an empty page, alternating in one run.
#include "app/shell/app_root.h"
#include "app/shell/app_services.h"
#include "app/core/preferences.h"
#include "app/server/api_client.h"
#include "app/server/realtime_client.h"
#include "app/server/session_store.h"
#include "app/ui/entry/login_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kiveta;

namespace {

constexpr int kRuns = 21;

RootScreens screens(bool signIn)
{
    RootScreens result;
    result.keyStoreGate = [](SessionStore &) -> QWidget * { return new QWidget; };
    result.home = [](AppServices &, const QString &) -> QWidget * { return new QWidget; };
    if (signIn)
        result.signIn = [](AppServices &services) -> QWidget * {
            return new LoginScreen(services.accountAuth, services.sessionStore);
        };
    else
        result.signIn = [](AppServices &) -> QWidget * { return new QWidget; };
    return result;
}

struct Bench
{
    QTemporaryDir folder;
    Preferences preferences{QDir(folder.path()).filePath(QStringLiteral("prefs.json"))};
    SessionStore store{SecureStorage(QStringLiteral("kiveta-bench-sign-in")), preferences};
    QUrl base{QStringLiteral("http://127.0.0.1:9/api")};
    ApiClient client{store, base};
    RealtimeClient realtime{store, base};
    AppServices services{client, store, preferences, NativeKeys{}};
    Observable<AppTheme> theme{AppTheme::light};

    // From the start of building the root to the end of its first paint.
    double firstFrameMs(bool signIn)
    {
        QElapsedTimer clock;
        clock.start();
        AppRoot root(store, client, services, realtime, theme, screens(signIn));
        root.resize(1280, 720);
        root.show();
        root.repaint();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        return elapsed;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    Bench bench;
    // The first of each pays for loading fonts and styles; it is shown, not counted.
    const double coldEmpty = bench.firstFrameMs(false);
    const double coldSignIn = bench.firstFrameMs(true);
    std::vector<double> empty;
    std::vector<double> signIn;
    for (int i = 0; i < kRuns; ++i) {
        empty.push_back(bench.firstFrameMs(false));
        signIn.push_back(bench.firstFrameMs(true));
    }
    std::printf("first frame after the root is built, median of %d: sign-in %.2f ms, empty root "
                "%.2f ms (first runs: sign-in %.2f ms, empty root %.2f ms)\n",
                kRuns, median(signIn), median(empty), coldSignIn, coldEmpty);
    std::printf("BENCH sign_in_first_frame_ms %.2f ms target < 50\n", median(signIn));
    return 0;
}
