// One authorised GET through the application's client stack (headers, bearer, 401 step, reply
// checks) against the same request through a bare network manager, alternating rounds against
// the local backend; prints the ratio of the fastest rounds.
#include "app/core/preferences.h"
#include "app/server/api_client.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

constexpr int kCalls = 300;
constexpr int kRounds = 7;

QCoro::Task<double> clientRound(ApiClient &client)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kCalls; ++i) {
        HttpRequest request;
        request.path = QStringLiteral("/users/me");
        co_await client.sendAuthorised(std::move(request));
    }
    co_return double(clock.nsecsElapsed()) / 1e3 / kCalls;
}

// Builds its URL from the base and the path on every call, as any REST client must.
QCoro::Task<double> bareRound(QNetworkAccessManager &network, QString base, QByteArray bearer)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kCalls; ++i) {
        QNetworkRequest request(QUrl(base + QStringLiteral("/users/me")));
        request.setRawHeader("Authorization", bearer);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        co_await qCoro(reply.get()).waitForFinished();
        reply->readAll();
    }
    co_return double(clock.nsecsElapsed()) / 1e3 / kCalls;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiveta::testing::TempAppFolders folders;
    kiveta::testing::BackendFixture backend;
    const auto account = backend.registerAccount();

    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SessionStore store(SecureStorage(QStringLiteral("kiveta-bench")), preferences);
    runTask(store.replaceSession(account.session));
    ApiClient client(store, backend.baseUrl());
    QNetworkAccessManager network;
    const QString base = backend.baseUrl().toString();
    const QByteArray bearer = "Bearer " + account.session.accessToken.toUtf8();

    // Warm both paths (connections, the version header load) before measuring.
    runTask(clientRound(client));
    runTask(bareRound(network, base, bearer));
    double bestClient = 1e18;
    double bestBare = 1e18;
    for (int round = 0; round < kRounds; ++round) {
        bestClient = std::min(bestClient, runTask(clientRound(client)));
        bestBare = std::min(bestBare, runTask(bareRound(network, base, bearer)));
    }
    std::printf("REST round trip, fastest of %d rounds of %d calls: client %.1f us, bare %.1f us\n",
                kRounds, kCalls, bestClient, bestBare);
    std::printf("BENCH rest_client_vs_bare_network %.3f ratio target <= 1.10\n", bestClient / bestBare);
    runTask(store.clear());
    return 0;
}
