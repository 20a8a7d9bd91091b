// The real program's signed-in start against its start to the sign-in screen, side by side: one
// computer keeps an account with 500 chats (made once against the local backend, with the
// program's own services in the program's folders and secure-storage service), and kiveta starts
// there to its painted chat list; a signed-out computer starts it to its first frame, which is
// the sign-in screen. The runs alternate; the ratio is of the medians.

#include "bench/home/cached_chats_account.h"

#include "app/core/key_store_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <stdexcept>
#include <cstdio>
#include <vector>

using namespace kiveta;
using namespace kiveta::bench;
using kiveta::testing::TestPerson;

namespace {

constexpr int kChats = 500;
constexpr int kRuns = 21;
constexpr int kMarkerTimeoutMs = 30000;
const char *const kFolderVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                        "XDG_STATE_HOME"};

// The session's base folders under `root`, made as a desktop has them.
QProcessEnvironment foldersUnder(const QString &root)
{
    QProcessEnvironment env;
    for (const char *name : kFolderVariables) {
        const QString folder = QDir(root).filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    return env;
}

// Start to the marker line, in milliseconds.
double startToMarker(const QProcessEnvironment &computer, const QString &apiBase, const char *probe,
                     const QByteArray &marker)
{
    // A desktop session's runtime folder lives in memory.
    QTemporaryDir runtime(
        QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/kiveta-bench-XXXXXX")
            : QDir(QDir::tempPath()).filePath(QStringLiteral("kiveta-bench-XXXXXX")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(computer);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("KIVETA_CORE_DIR"), QStringLiteral(KIVETA_CORE_FOLDER));
    env.insert(QStringLiteral("KIVETA_API_BASE"), apiBase);
    env.insert(QString::fromLatin1(probe), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(KIVETA_PROGRAM), {});
    QByteArray said;
    while (!said.contains(marker) && clock.elapsed() < kMarkerTimeoutMs &&
           process.waitForReadyRead(int(kMarkerTimeoutMs - clock.elapsed())))
        said += process.readAllStandardOutput();
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    // The program ends by itself after its marker, once its writes are flushed.
    process.waitForFinished(10000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    if (!said.contains(marker))
        throw std::runtime_error("kiveta did not say " + marker.toStdString());
    return elapsed;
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
    // The program's folders are named after it.
    QApplication::setApplicationName(QStringLiteral("kiveta"));
    QApplication app(argc, argv);
    try {
        kiveta::testing::startNativeCoreOnce();
        kiveta::testing::BackendFixture backend;
        const QString apiBase = backend.baseUrl().toString();
        // Made first: the other person's device keeps to folders of its own.
        TestPerson boris(backend);

        QTemporaryDir signedIn;
        {
            const QProcessEnvironment env = foldersUnder(signedIn.path());
            // This process builds the account's data in folders laid out as the program's.
            for (const char *name : kFolderVariables)
                qputenv(name, QFile::encodeName(env.value(QString::fromLatin1(name))));
        }
        const SecureStorage storage = kiveta::testing::freshSecureStorage();
        {
            Preferences &preferences = Preferences::shared();
            CachedChatsAccount anna(backend, storage, preferences);
            anna.makeChats(boris, kChats);
            kiveta::testing::runTask(preferences.drained());
        }
        // This process keeps the account's files locked as long as it runs, as the program
        // does: kiveta starts on a copy of them, so that its session starts as on any computer
        // instead of failing at the locked state file.
        QTemporaryDir startedComputer;
        if (QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), signedIn.path() + QStringLiteral("/."),
                               startedComputer.path()}) != 0)
            throw std::runtime_error("cannot copy the account's folders");
        QProcessEnvironment signedInEnv = foldersUnder(startedComputer.path());
        signedInEnv.insert(QStringLiteral("KIVETA_KEYCHAIN_SERVICE"), storage.service());

        const auto signInStart = [&] {
            // A computer nobody signed in on: no folders of the program, no stored session.
            QTemporaryDir signedOut;
            QProcessEnvironment env = foldersUnder(signedOut.path());
            env.insert(QStringLiteral("KIVETA_KEYCHAIN_SERVICE"),
                       QStringLiteral("kiveta-bench-signed-out-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces));
            return startToMarker(env, apiBase, "KIVETA_BENCH_FIRST_FRAME", "first-frame");
        };
        const auto signedInStart = [&] {
            return startToMarker(signedInEnv, apiBase, "KIVETA_BENCH_CHAT_LIST",
                                 "chat-list-painted");
        };
        // Where the signed-in start's time goes: its first frame, which may come before the list.
        const auto signedInFirstFrame = [&] {
            return startToMarker(signedInEnv, apiBase, "KIVETA_BENCH_FIRST_FRAME", "first-frame");
        };
        // One warm-up each: the file cache, the secret service and the account's stores.
        signInStart();
        signedInStart();
        std::vector<double> signIn;
        std::vector<double> home;
        std::vector<double> homeFrame;
        for (int i = 0; i < kRuns; ++i) {
            signIn.push_back(signInStart());
            home.push_back(signedInStart());
            homeFrame.push_back(signedInFirstFrame());
        }
        std::printf("start of kiveta, median of %d alternating runs: signed in with %d kept chats "
                    "to the painted chat list %.1f ms (to its first frame %.1f ms), signed out to "
                    "the sign-in screen %.1f ms\n",
                    kRuns, kChats, median(home), median(homeFrame), median(signIn));
        std::printf("BENCH signed_in_start_vs_sign_in_start %.3f ratio target <= 1.5\n",
                    median(home) / median(signIn));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "signed_in_start_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
