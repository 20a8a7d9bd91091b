/*
 * Drives LinkPreviewClient against a local canned HTTP server and checks what it follows, refuses
 * and cuts short. The fixture's client may reach loopback, since the server lives there; one test
 * builds a client without that allowance to show the default. Answers are registered first, then
 * fetchLimited is run to its end, and the server's request log shows what really went out.
 */
#include "app/messaging/link_preview_client.h"

#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::CannedAnswer;
using testing::CannedHttpServer;
using testing::runTask;

class LinkPreviewClientTest : public ::testing::Test
{
protected:
    QUrl url(const QString &path) const { return QUrl(m_server.baseUrl().toString() + path); }

    // Extra headers are spliced in behind the content type, so they must start with a line break
    // of their own, as the cookie below does.
    void redirect(const QString &from, const QByteArray &to, QByteArray extraHeaders = {})
    {
        m_server.answer(CannedAnswer{.method = "GET", .pathPrefix = from, .status = 302, .body = {},
                                     .contentType = "text/html" + extraHeaders, .location = to});
    }

    CannedHttpServer m_server;
    LinkPreviewClient m_client{LinkPreviewClient::Hosts::allowLoopbackForTests};
};

TEST_F(LinkPreviewClientTest, FollowsAtMostFiveRedirectsWithoutCookiesOrCredentials)
{
    // Five hops is the last count that succeeds: /r5-0 to /r5-4 redirect and /r5-5 is the page.
    // With six, the page /r6-6 must never be requested.
    for (const int hops : {5, 6}) {
        for (int i = 0; i < hops; ++i) {
            // The first hop tries to set a cookie; no later hop may carry it.
            const QByteArray cookie = i == 0 ? "\r\nSet-Cookie: session=secret; Path=/" : "";
            // The target is an absolute path and so carries /api itself, while the registered
            // prefix leaves it out.
            redirect(u"/r%1-%2"_s.arg(hops).arg(i),
                     "/api/r" + QByteArray::number(hops) + "-" + QByteArray::number(i + 1), cookie);
        }
        m_server.answer({.method = "GET", .pathPrefix = u"/r%1-%2"_s.arg(hops).arg(hops),
                         .body = "<html>end</html>", .contentType = "text/html; charset=utf-8"});
        const std::optional<FetchedBody> body =
            runTask(m_client.fetchLimited(url(u"/r%1-0"_s.arg(hops)), 1024));
        if (hops == 5) {
            ASSERT_TRUE(body);
            EXPECT_EQ(body->bytes, "<html>end</html>");
            EXPECT_EQ(body->finalUrl, url(u"/r5-5"_s));
            EXPECT_EQ(body->contentType, "text/html; charset=utf-8");
        } else {
            EXPECT_FALSE(body);
            EXPECT_EQ(m_server.count("GET", u"/r6-6"_s), 0);
        }
    }
    // The log covers both chains, so a cookie or credential sent on any hop shows up here.
    for (const auto &request : m_server.requests()) {
        EXPECT_TRUE(request.header("Cookie").isEmpty()) << request.path.toStdString();
        EXPECT_TRUE(request.header("Authorization").isEmpty());
        EXPECT_TRUE(request.header("Accept-Language").startsWith("ru"));
    }
}

TEST_F(LinkPreviewClientTest, RefusesOtherSchemesAndInternalAddressesOnEveryHop)
{
    // Covers private, link-local, shared and unspecified ranges, an IPv4 address wrapped in IPv6,
    // and other schemes. The ftp target points at loopback, which this client may reach, so the
    // scheme alone has to refuse it.
    const QByteArray targets[] = {
        "http://10.0.0.1/", "http://192.168.1.1/", "http://172.20.0.5/", "http://169.254.169.254/latest",
        "http://[fe80::1]/", "http://[fd00::1]/", "http://[::ffff:10.0.0.1]/", "http://0.0.0.0/",
        "http://100.64.0.1/", "file:///etc/passwd", "ftp://127.0.0.1/", "kiveta://user/x"};
    for (const QByteArray &target : targets) {
        // The same path is answered anew for every target, so the test relies on the newest answer
        // being the one served.
        redirect(u"/hop"_s, target);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(runTask(m_client.fetchLimited(url(u"/hop"_s), 1024))) << target.toStdString();
        // Refused before any connection is tried, not after a time-out.
        EXPECT_LT(clock.elapsed(), 1000) << target.toStdString();
    }
    // Here the bad scheme is in the first URL, not in a redirect.
    EXPECT_FALSE(runTask(m_client.fetchLimited(QUrl(u"file:///etc/passwd"_s), 1024)));
    EXPECT_FALSE(runTask(m_client.fetchLimited(QUrl(u"ftp://127.0.0.1/"_s), 1024)));
    // Public addresses must pass; a check that refused everything would satisfy the lines above.
    EXPECT_TRUE(LinkPreviewClient::isPublicAddress(QHostAddress(u"93.184.216.34"_s)));
    EXPECT_TRUE(LinkPreviewClient::isPublicAddress(QHostAddress(u"2606:2800:220:1::1"_s)));
}

TEST_F(LinkPreviewClientTest, LoopbackIsRefusedWithoutTheTestAllowance)
{
    m_server.answer({.method = "GET", .pathPrefix = u"/page"_s, .body = "<html></html>",
                     .contentType = "text/html"},
                    true);
    LinkPreviewClient production;
    EXPECT_FALSE(runTask(production.fetchLimited(url(u"/page"_s), 1024)));
    // A name that resolves to loopback must be refused just like the literal address.
    QUrl byName = url(u"/page"_s);
    byName.setHost(u"localhost"_s);
    EXPECT_FALSE(runTask(production.fetchLimited(byName, 1024)));
    // An empty log proves that the refusals came before a request, not from a bad answer. The last
    // fetch shows that the page itself can be served.
    EXPECT_EQ(m_server.requests().size(), 0);
    EXPECT_TRUE(runTask(m_client.fetchLimited(url(u"/page"_s), 1024)));
}

TEST_F(LinkPreviewClientTest, StopsReadingAtTheCapAndFailsOnErrors)
{
    // The body is 64 times the cap. Reaching the cap counts as success with a cut body, and since
    // reading goes in chunks the result may run over by at most one kReadChunk.
    constexpr qint64 kCap = 128 * 1024;
    m_server.answer({.method = "GET", .pathPrefix = u"/huge"_s,
                     .body = QByteArray(8 * 1024 * 1024, 'a'), .contentType = "text/html"});
    const std::optional<FetchedBody> body = runTask(m_client.fetchLimited(url(u"/huge"_s), kCap));
    ASSERT_TRUE(body);
    EXPECT_GE(body->bytes.size(), kCap);
    EXPECT_LE(body->bytes.size(), kCap + LinkPreviewClient::kReadChunk);

    m_server.answer({.method = "GET", .pathPrefix = u"/missing"_s, .status = 404, .body = "no"});
    m_server.answer({.method = "GET", .pathPrefix = u"/broken"_s, .status = 500, .body = "no"});
    m_server.answer({.method = "GET", .pathPrefix = u"/dropped"_s, .body = {}, .dropConnection = true});
    // The line break inside the type yields a second Content-Type header, and a page with two
    // conflicting types must fail.
    m_server.answer({.method = "GET", .pathPrefix = u"/twice"_s, .body = "x",
                     .contentType = "text/html\r\nContent-Type: text/plain"});
    for (const QString &path : {u"/missing"_s, u"/broken"_s, u"/dropped"_s, u"/twice"_s})
        EXPECT_FALSE(runTask(m_client.fetchLimited(url(path), kCap))) << path.toStdString();
}

} // namespace
} // namespace kiveta
