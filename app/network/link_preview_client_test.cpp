/*
 * Runs the preview client against local servers and checks what it fetches, what it refuses and
 * where its requests really go. Names are answered by a scripted resolver, so a test can let a
 * name change its address between two lookups and count how often it was asked. The servers listen
 * on loopback, which the client normally refuses; the fixture's client therefore has the test
 * allowance, and tests of the refusal build their own. Most refusals are checked twice: the fetch
 * gives nothing, and the server's request log shows that nothing arrived.
 */
#include "app/network/link_preview_client.h"

#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <deque>
#include <map>
#include <memory>

namespace kiveta::net {
namespace {

using namespace Qt::StringLiterals;
using testing::CannedAnswer;
using testing::CannedHttpServer;
using testing::runTask;

// Answers each name from a script, one list per lookup (the last one repeats), and counts lookups.
struct ScriptedResolver
{
    // The outer queue has one entry per lookup, the inner list holds the addresses of that one
    // answer: {{a}, {b}} changes between lookups, {{a, b}} gives both at once.
    std::map<QString, std::deque<QList<QHostAddress>>> answers;
    std::map<QString, int> lookups;
};

// Both parameters are taken by value, so the coroutine keeps its own hold on the script and the
// name.
QCoro::Task<QList<QHostAddress>> lookUp(std::shared_ptr<ScriptedResolver> script, QString host)
{
    ++script->lookups[host];
    // An unscripted name gets an empty queue here and so answers like one that does not resolve.
    std::deque<QList<QHostAddress>> &queue = script->answers[host];
    QList<QHostAddress> next = queue.empty() ? QList<QHostAddress>() : queue.front();
    // The last answer stays in the queue and is repeated for later lookups.
    if (queue.size() > 1)
        queue.pop_front();
    co_return next;
}

LinkPreviewClient::Resolver scripted(std::shared_ptr<ScriptedResolver> script)
{
    // The resolver shares the script with the test, which can read the counts after the fetch.
    return [script](QString host) { return lookUp(script, host); };
}

// Sends every request of the process through a proxy for the scope, so a test can see which
// address a request was meant for without any packet leaving the machine.
class ApplicationProxy
{
public:
    // The old proxy is saved before the new one is set. The setting is process-wide, so scopes
    // must be nested and not overlap.
    explicit ApplicationProxy(const QUrl &proxy)
        : m_previous(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), quint16(proxy.port())));
    }
    ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(m_previous); }

private:
    QNetworkProxy m_previous;
};

// Runs an OpenSSL PEM writer into memory; the untyped object lets one helper serve both the
// certificate and the key.
QByteArray pemOf(int (*write)(BIO *, void *), void *object)
{
    BIO *bio = BIO_new(BIO_s_mem());
    write(bio, object);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own buffer, so the bytes are copied before it is freed.
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

// A self-signed certificate that names only `host` (no address), and its key, made for the run.
std::pair<QSslCertificate, QSslKey> certificateFor(const QByteArray &host)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago to an hour ahead, so a run never depends on a stored certificate that
    // could expire.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(host.constData()), -1, -1,
                               0);
    // Issuer and subject are the same name, which together with signing by its own key makes it
    // self-signed.
    X509_set_issuer_name(certificate, name);
    X509_set_pubkey(certificate, key);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // The name must be here as well as in the common name, since it is the alternative names that
    // a TLS client checks first.
    X509_EXTENSION *names =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, ("DNS:" + host).constData());
    // The certificate takes a copy, so the extension is freed right after.
    X509_add_ext(certificate, names, -1);
    X509_EXTENSION_free(names);
    // Signed last, because the signature covers all the fields set above.
    X509_sign(certificate, key, EVP_sha256());
    const auto writeCertificate = [](BIO *bio, void *object) {
        return PEM_write_bio_X509(bio, static_cast<X509 *>(object));
    };
    const auto writeKey = [](BIO *bio, void *object) {
        return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY *>(object), nullptr, nullptr, 0,
                                        nullptr, nullptr);
    };
    // Passing through PEM gives Qt objects with their own data, so the OpenSSL ones can be freed
    // below.
    std::pair<QSslCertificate, QSslKey> result{
        QSslCertificate(pemOf(writeCertificate, certificate)),
        QSslKey(pemOf(writeKey, key), QSsl::Ec)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

// Serves one small page over TLS on loopback with the given certificate, recording Host headers.
class TlsPageServer : public QTcpServer
{
public:
    TlsPageServer(QSslCertificate certificate, QSslKey key)
        : m_certificate(std::move(certificate))
        , m_key(std::move(key))
    {
        // Port 0 lets the system pick a free one; tests read it from serverPort().
        listen(QHostAddress::LocalHost, 0);
    }

    // One entry per request whose headers arrived in full. A failed handshake adds none, which the
    // certificate test relies on.
    QList<QByteArray> hosts;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            m_buffer += socket->readAll();
            // The headers may come in several pieces; nothing is answered before the blank line
            // that ends them.
            if (!m_buffer.contains("\r\n\r\n"))
                return;
            for (const QByteArray &line : m_buffer.split('\n')) {
                if (line.toLower().startsWith("host:"))
                    hosts.append(line.mid(5).trimmed());
            }
            m_buffer.clear();
            // The length of 16 must match the body "<html>tls</html>": 6 + 3 + 7 bytes.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 16\r\n\r\n"
                          "<html>tls</html>");
        });
        // Started after the handlers are connected, so no decrypted data can arrive unnoticed.
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    // Shared by all connections, so the server suits one request at a time.
    QByteArray m_buffer;
};

// Trusts one more certificate in every TLS connection made during the scope.
class TrustedCertificate
{
public:
    // Starts from the current default and adds to it, and the destructor puts the old default
    // back. Connections take the default when they are made, so the scope must be open before the
    // fetch.
    explicit TrustedCertificate(const QSslCertificate &certificate)
        : m_previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_previous;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_previous); }

private:
    QSslConfiguration m_previous;
};

class LinkPreviewClientTest : public ::testing::Test
{
protected:
    QUrl url(const QString &path) const { return QUrl(m_server.baseUrl().toString() + path); }

    // Extra headers ride on the end of the content type: text that starts with a line break
    // becomes a header line of its own.
    void redirect(const QString &from, const QByteArray &to, QByteArray extraHeaders = {})
    {
        m_server.answer(CannedAnswer{.method = "GET", .pathPrefix = from, .status = 302, .body = {},
                                     .contentType = "text/html" + extraHeaders, .location = to});
    }

    // The address of the local server under a made-up host name, which only a scripted resolver
    // can answer.
    QUrl named(const QString &host, const QString &path) const
    {
        return QUrl(u"http://%1:%2/api%3"_s.arg(host).arg(m_server.baseUrl().port()).arg(path));
    }

    // The Host value expected for such a URL: the name with the server's port, and not the address
    // connected to.
    QByteArray hostHeader(const QString &host) const
    {
        return host.toLatin1() + ':' + QByteArray::number(m_server.baseUrl().port());
    }

    CannedHttpServer m_server;
    // Allows loopback because the canned server is there; other internal ranges stay refused.
    LinkPreviewClient m_client{LinkPreviewClient::Hosts::allowLoopbackForTests};
};

TEST_F(LinkPreviewClientTest, FollowsAtMostFiveRedirectsWithoutCookiesOrCredentials)
{
    // Five redirects are the most that may succeed, and six are the first count that must fail.
    for (const int hops : {5, 6}) {
        for (int i = 0; i < hops; ++i) {
            // The first hop tries to set a cookie; no later hop may carry it.
            const QByteArray cookie = i == 0 ? "\r\nSet-Cookie: session=secret; Path=/" : "";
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
            // The sixth redirect is received but its target is not requested.
            EXPECT_EQ(m_server.count("GET", u"/r6-6"_s), 0);
        }
    }
    // Looks at the requests of both chains, so the hops after the attempted cookie are included.
    for (const auto &request : m_server.requests()) {
        EXPECT_TRUE(request.header("Cookie").isEmpty()) << request.path.toStdString();
        EXPECT_TRUE(request.header("Authorization").isEmpty());
        EXPECT_TRUE(request.header("Accept-Language").startsWith("ru"));
    }
}

TEST_F(LinkPreviewClientTest, RefusesOtherSchemesAndInternalAddressesOnEveryHop)
{
    const QByteArray targets[] = {
        "http://10.0.0.1/", "http://192.168.1.1/", "http://172.20.0.5/", "http://169.254.169.254/latest",
        "http://[fe80::1]/", "http://[fd00::1]/", "http://[::ffff:10.0.0.1]/", "http://0.0.0.0/",
        "http://100.64.0.1/", "file:///etc/passwd", "ftp://127.0.0.1/", "kiveta://user/x"};
    for (const QByteArray &target : targets) {
        redirect(u"/hop"_s, target);
        QElapsedTimer clock;
        clock.start();
        // The first hop is the allowed local server, so the refusal can only concern the
        // redirect's target.
        EXPECT_FALSE(runTask(m_client.fetchLimited(url(u"/hop"_s), 1024))) << target.toStdString();
        // Refused before any connection is tried, not after a time-out.
        EXPECT_LT(clock.elapsed(), 1000) << target.toStdString();
    }
    // The scheme rule holds for the first URL too, not just for redirects.
    EXPECT_FALSE(runTask(m_client.fetchLimited(QUrl(u"file:///etc/passwd"_s), 1024)));
    EXPECT_FALSE(runTask(m_client.fetchLimited(QUrl(u"ftp://127.0.0.1/"_s), 1024)));
    // The counterpart: ordinary addresses of both families must still pass.
    EXPECT_TRUE(LinkPreviewClient::isPublicAddress(QHostAddress(u"93.184.216.34"_s)));
    EXPECT_TRUE(LinkPreviewClient::isPublicAddress(QHostAddress(u"2606:2800:220:1::1"_s)));
}

TEST_F(LinkPreviewClientTest, LoopbackIsRefusedWithoutTheTestAllowance)
{
    m_server.answer({.method = "GET", .pathPrefix = u"/page"_s, .body = "<html></html>",
                     .contentType = "text/html"},
                    true);
    // Built with the defaults: public hosts only and the system's resolver.
    LinkPreviewClient production;
    EXPECT_FALSE(runTask(production.fetchLimited(url(u"/page"_s), 1024)));
    QUrl byName = url(u"/page"_s);
    // A name takes the path through the resolver, while the literal address above is checked
    // without a lookup.
    byName.setHost(u"localhost"_s);
    EXPECT_FALSE(runTask(production.fetchLimited(byName, 1024)));
    EXPECT_EQ(m_server.requests().size(), 0);
    // The same page loads with the allowance, so the refusals above are not caused by the page or
    // the server.
    EXPECT_TRUE(runTask(m_client.fetchLimited(url(u"/page"_s), 1024)));
}

TEST_F(LinkPreviewClientTest, ResolvesEachHopOnceAndConnectsToTheAddressItChecked)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    const QHostAddress inside(u"10.0.0.1"_s);
    auto script = std::make_shared<ScriptedResolver>();
    script->answers[u"named.test"_s] = {{loopback}, {inside}};
    // The redirect's second hop asks again and is refused, so its page is never requested.
    script->answers[u"moving.test"_s] = {{loopback}, {inside}};
    LinkPreviewClient client(LinkPreviewClient::Hosts::allowLoopbackForTests, scripted(script));

    m_server.answer({.method = "GET",
                     .pathPrefix = u"/page"_s,
                     .body = "<html>named</html>",
                     .contentType = "text/html"});
    const std::optional<FetchedBody> body =
        runTask(client.fetchLimited(named(u"named.test"_s, u"/page"_s), 1024));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->bytes, "<html>named</html>");
    // The caller sees the name it asked for and not the address the request was pinned to.
    EXPECT_EQ(body->finalUrl, named(u"named.test"_s, u"/page"_s));
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().header("Host"), hostHeader(u"named.test"_s));
    EXPECT_EQ(script->lookups[u"named.test"_s], 1);

    // The target has no host, so it stays on moving.test and forces a second lookup of that name.
    redirect(u"/hop"_s, "/api/end");
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/end"_s,
                     .body = "<html></html>",
                     .contentType = "text/html"});
    EXPECT_FALSE(runTask(client.fetchLimited(named(u"moving.test"_s, u"/hop"_s), 1024)));
    EXPECT_EQ(m_server.count("GET", u"/hop"_s), 1);
    EXPECT_EQ(m_server.count("GET", u"/end"_s), 0);
    // One lookup per hop: the first allowed the redirect page, the second stopped its target.
    EXPECT_EQ(script->lookups[u"moving.test"_s], 2);
}

TEST_F(LinkPreviewClientTest, ANameThatRebindsToLoopbackNeverReachesIt)
{
    const QHostAddress checked(u"203.0.113.7"_s);
    const QHostAddress loopback(QHostAddress::LocalHost);
    auto script = std::make_shared<ScriptedResolver>();
    // The lookup after the checked one would give loopback.
    script->answers[u"rebind.test"_s] = {{checked}, {loopback}};
    // Here one single answer holds a public and a loopback address; the public one comes first, so
    // checking only the first would let the name through.
    script->answers[u"mixed.test"_s] = {{checked, loopback}};
    LinkPreviewClient client(LinkPreviewClient::Hosts::publicOnly, scripted(script));

    // The proxy stands in for the public host: it records where each request was sent.
    CannedHttpServer proxy;
    const ApplicationProxy scope(proxy.baseUrl());
    // An HTTP proxy is sent the whole URL in the request line, so the path it records shows the
    // address the client chose.
    const QString pinned = u"http://203.0.113.7:%1/api/page"_s.arg(m_server.baseUrl().port());
    proxy.answer({.method = "GET",
                  .pathPrefix = pinned,
                  .body = "<html>public</html>",
                  .contentType = "text/html"},
                 true);

    const std::optional<FetchedBody> body =
        runTask(client.fetchLimited(named(u"rebind.test"_s, u"/page"_s), 1024));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->bytes, "<html>public</html>");
    EXPECT_EQ(script->lookups[u"rebind.test"_s], 1);
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests().first().path, pinned);
    EXPECT_EQ(proxy.requests().first().header("Host"), hostHeader(u"rebind.test"_s));

    EXPECT_FALSE(runTask(client.fetchLimited(named(u"mixed.test"_s, u"/page"_s), 1024)));
    // Still one request: the mixed name was refused before anything was sent, even to its public
    // address.
    EXPECT_EQ(proxy.requests().size(), 1);
    // The loopback server behind the port in these URLs was never contacted.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(LinkPreviewClientTest, VerifiesTheCertificateAgainstTheNameWhileConnectingToTheAddress)
{
    auto [certificate, key] = certificateFor("preview.test");
    TlsPageServer server(certificate, key);
    // Trusts the certificate itself, so a failed fetch below comes from the name and not from an
    // unknown issuer.
    const TrustedCertificate trust(certificate);
    auto script = std::make_shared<ScriptedResolver>();
    script->answers[u"preview.test"_s] = {{QHostAddress(QHostAddress::LocalHost)}};
    // Resolves to the same server as preview.test; the two differ in nothing but the name.
    script->answers[u"stranger.test"_s] = {{QHostAddress(QHostAddress::LocalHost)}};
    LinkPreviewClient client(LinkPreviewClient::Hosts::allowLoopbackForTests, scripted(script));
    const auto page = [&server](const QString &host) {
        return QUrl(u"https://%1:%2/page"_s.arg(host).arg(server.serverPort()));
    };

    const std::optional<FetchedBody> body =
        runTask(client.fetchLimited(page(u"preview.test"_s), 1024));
    // Success means the name was verified, as the certificate lists no address and the connection
    // went to 127.0.0.1.
    ASSERT_TRUE(body);
    EXPECT_EQ(body->bytes, "<html>tls</html>");
    ASSERT_EQ(server.hosts.size(), 1);
    EXPECT_EQ(server.hosts.first(), "preview.test:" + QByteArray::number(server.serverPort()));
    // The same address under a name the certificate does not carry fails the handshake.
    EXPECT_FALSE(runTask(client.fetchLimited(page(u"stranger.test"_s), 1024)));
    // The handshake failed before the request was sent, so no second Host header was recorded.
    EXPECT_EQ(server.hosts.size(), 1);
}

TEST_F(LinkPreviewClientTest, StopsReadingAtTheCapAndFailsOnErrors)
{
    // Twice the read chunk, and far less than the 8 MiB body, so the cap must be what ends the
    // read.
    constexpr qint64 kCap = 128 * 1024;
    m_server.answer({.method = "GET", .pathPrefix = u"/huge"_s,
                     .body = QByteArray(8 * 1024 * 1024, 'a'), .contentType = "text/html"});
    const std::optional<FetchedBody> body = runTask(m_client.fetchLimited(url(u"/huge"_s), kCap));
    ASSERT_TRUE(body);
    EXPECT_GE(body->bytes.size(), kCap);
    // Reading may overshoot by at most one chunk: 131072 to 196608 bytes here.
    EXPECT_LE(body->bytes.size(), kCap + LinkPreviewClient::kReadChunk);

    m_server.answer({.method = "GET", .pathPrefix = u"/missing"_s, .status = 404, .body = "no"});
    m_server.answer({.method = "GET", .pathPrefix = u"/broken"_s, .status = 500, .body = "no"});
    m_server.answer({.method = "GET", .pathPrefix = u"/dropped"_s, .body = {}, .dropConnection = true});
    // The line break in the content type makes the server send two Content-Type headers, which
    // arrive joined by a comma and are refused.
    m_server.answer({.method = "GET", .pathPrefix = u"/twice"_s, .body = "x",
                     .contentType = "text/html\r\nContent-Type: text/plain"});
    for (const QString &path : {u"/missing"_s, u"/broken"_s, u"/dropped"_s, u"/twice"_s})
        EXPECT_FALSE(runTask(m_client.fetchLimited(url(path), kCap))) << path.toStdString();
}

} // namespace
} // namespace kiveta::net
