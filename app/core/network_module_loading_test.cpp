/*
 * Runs the loader once against the built module, with a local HTTP server answering, and once
 * against an empty folder, where requests, fetches and sockets must all fail in their usual way
 * instead of ending the program.
 */
#include "app/core/network_module_loading.h"

#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiveta::net {
namespace {

using namespace Qt::StringLiterals;

struct Answer
{
    int status = 0;
    QByteArray body;
    Failure failure = Failure::other;
};

QCoro::Task<Answer> get(NetworkModule &module, QUrl url)
{
    // Both the access and the reply stay in the coroutine's frame across the wait, as
    // ReplyFinished holds only a reference to the reply.
    const std::unique_ptr<HttpAccess> access = module.newHttpAccess();
    Request request;
    request.url = std::move(url);
    const std::unique_ptr<Reply> reply = access->send(request);
    co_await ReplyFinished(*reply);
    co_return Answer{reply->status(), reply->readAll(), reply->failure()};
}

TEST(NetworkModuleLoadingTest, LoadsTheBuiltModuleAndSendsThroughIt)
{
    testing::CannedHttpServer server;
    server.answer({.method = "GET", .pathPrefix = u"/ping"_s, .body = R"({"ok":true})"});
    NetworkModule &module =
        loadNetworkModule(QDir(qEnvironmentVariable("KIVETA_BIN_DIR")).filePath(u"data"_s));

    const Answer answer =
        testing::runTask(get(module, QUrl(server.baseUrl().toString() + u"/ping"_s)));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"ok":true})");
    EXPECT_EQ(answer.failure, Failure::none);
}

TEST(NetworkModuleLoadingTest, WithoutTheModuleEveryRequestFailsAsALostConnection)
{
    // Nothing lies in a new temporary folder, so dlopen fails and the fallback module is returned.
    const QTemporaryDir empty;
    NetworkModule &module = loadNetworkModule(empty.path());

    // No request leaves the process: the reply is already finished when send() returns, and status
    // 0 means no status line came.
    const Answer answer = testing::runTask(get(module, QUrl(u"https://example.org/"_s)));
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.failure, Failure::connection);
    EXPECT_FALSE(testing::runTask(
        module.newPreviewFetcher(NetworkModule::PreviewHosts::publicOnly)
            ->fetchLimited(QUrl(u"https://example.org/"_s), 1024)));

    // The socket's end comes from the event loop, never from inside open(): its owner is still
    // storing the link then.
    QString reason;
    const std::unique_ptr<WebSocketLink> socket =
        module.newWebSocket({.text = {}, .ended = [&reason](const QString &why) { reason = why; }});
    socket->open(QUrl(u"wss://example.org/socket"_s));
    EXPECT_TRUE(reason.isEmpty());
    // One pass is enough, since open() queued a zero-delay timer.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reason.isEmpty());
}

} // namespace
} // namespace kiveta::net
