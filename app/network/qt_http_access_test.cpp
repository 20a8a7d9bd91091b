/*
 * Runs real exchanges against a local canned server to check where redirects may lead and what
 * happens when the access is destroyed during a request. Both tests go through exchange(), which
 * sends, waits for the end and gathers the result into an Outcome.
 */
#include "app/network/qt_http_access.h"

#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace kiveta::net {
namespace {

using namespace Qt::StringLiterals;

// The status starts at -1 to stand apart from the 0 that a reply without an HTTP answer gives.
struct Outcome
{
    int status = -1;
    QByteArray body;
    Failure failure = Failure::none;
};

// Keeps the reply alive across the wait and reads it only afterwards. The access is used for
// send() alone, so it may go while this is suspended.
QCoro::Task<Outcome> exchange(HttpAccess &access, Request request)
{
    const std::unique_ptr<Reply> reply = access.send(request);
    co_await ReplyFinished(*reply);
    co_return Outcome{reply->status(), reply->readAll(), reply->failure()};
}

TEST(QtHttpAccessTest, RedirectsStayWithinTheRequestsOrigin)
{
    testing::CannedHttpServer server;
    const QString base = server.baseUrl().toString();
    server.answer({.method = "GET", .pathPrefix = u"/here"_s, .status = 302, .body = {},
                   .location = (base + u"/there"_s).toUtf8()});
    server.answer({.method = "GET", .pathPrefix = u"/there"_s, .body = "arrived"});
    // The same port under another name is another origin.
    QUrl elsewhere(base + u"/there"_s);
    // The changed host would still reach this server, so following the redirect would show up in
    // the count of /there.
    elsewhere.setHost(u"localhost"_s);
    server.answer({.method = "GET", .pathPrefix = u"/away"_s, .status = 302, .body = {},
                   .location = elsewhere.toEncoded()});
    QtHttpAccess access;

    Request within;
    within.url = QUrl(base + u"/here"_s);
    within.redirects = Redirects::sameOrigin;
    const Outcome followed = testing::runTask(exchange(access, within));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");

    Request away = within;
    away.url = QUrl(base + u"/away"_s);
    EXPECT_EQ(testing::runTask(exchange(access, away)).failure, Failure::refusedRedirect);
    // The one visit is from the first exchange: the refused redirect never requested its target.
    EXPECT_EQ(server.count("GET", u"/there"_s), 1);

    // Without following, the redirect itself is the answer.
    Request asIs = within;
    asIs.redirects = Redirects::none;
    server.answer({.method = "GET", .pathPrefix = u"/here"_s, .status = 302, .body = {},
                   .location = (base + u"/there"_s).toUtf8()});
    EXPECT_EQ(testing::runTask(exchange(access, asIs)).status, 302);
}

TEST(QtHttpAccessTest, AnExchangeEndsWhenItsAccessGoesFirst)
{
    testing::CannedHttpServer server;
    // The answer is held for 5000 ms and the access dropped after 100, so an exchange that ends
    // within the 3 seconds given to runTask ended because its access went.
    server.answer({.method = "GET", .pathPrefix = u"/slow"_s, .body = "late", .delayMs = 5000});
    auto access = std::make_unique<QtHttpAccess>();
    Request request;
    request.url = QUrl(server.baseUrl().toString() + u"/slow"_s);
    QTimer::singleShot(100, [&access] { access.reset(); });

    const Outcome ended = testing::runTask(exchange(*access, request), std::chrono::seconds(3));
    // The reply was deleted along with its manager, so no status can be read from it.
    EXPECT_EQ(ended.status, 0);
    EXPECT_NE(ended.failure, Failure::none);
}

} // namespace
} // namespace kiveta::net
