/*
 * Runs ApiClient with a real session store and token refresher against a canned HTTP server. Each
 * test queues answers, sends requests and then checks what the server received, which session is
 * left and, in one test, what was logged. The delays in some answers keep a request or a refresh
 * open long enough for something else to happen in between. Those tests depend on QCoro tasks
 * starting when they are called, not when they are awaited.
 */
#include "app/server/api_client.h"

#include "app/core/preferences.h"
#include "app/server/api_failure.h"
#include "app/server/auth_api.h"
#include "app/server/test_keys.h"
#include "app/testing/canned_http_server.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::CannedAnswer;
using kiveta::testing::runTask;

namespace {

// Has no proof key, so a key found in the store after a refresh was put there by the client side.
const QByteArray kNewSession = R"({"accessToken":"access-2","refreshToken":"refresh-2","userId":"u1"})";

class ApiClientTest : public ::testing::Test
{
protected:
    // Connects the client to the refresher, which itself sends through authApi and the same
    // client. Each test starts signed in with access-1 and refresh-1 and without a proof key.
    ApiClientTest()
        : storage(kiveta::testing::freshSecureStorage())
        , store(storage, preferences)
        , client(store, server.baseUrl())
        , authApi(client)
        , refresher(store, authApi, kiveta::testing::sodiumKeys())
    {
        client.setRefresher([this](Session session) { return refresher.refresh(std::move(session)); });
        runTask(store.replaceSession({QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                      QStringLiteral("u1"), std::nullopt, std::nullopt}));
    }
    ~ApiClientTest() override { runTask(storage.remove(SessionStore::kEntry)); }

    // Returns the running task, so a test can start several requests before it waits for one.
    QCoro::Task<HttpReply> get(QString path)
    {
        HttpRequest request;
        request.path = std::move(path);
        return client.sendAuthorised(std::move(request));
    }
    // Gives the mapped error, or nothing if the request succeeded. Only HttpFailure is caught, so
    // an exception of another type fails the test by itself.
    std::optional<ApiException> failureOf(QCoro::Task<HttpReply> task)
    {
        try {
            runTask(std::move(task));
        } catch (const HttpFailure &failure) {
            return apiErrorFrom(failure);
        }
        return std::nullopt;
    }
    // Waits until pending log writes are finished before reading; otherwise a line just reported
    // could be missed. Records from other sources are left out.
    QStringList tokenLines()
    {
        runTask(CrashLog::drained());
        QStringList lines;
        for (const auto &record : CrashLog().readAll()) {
            if (record.source == CrashSource::token)
                lines << record.error;
        }
        return lines;
    }

    // The order of the members matters: preferences needs folders, client needs store and server,
    // and refresher needs store and authApi.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    kiveta::testing::CannedHttpServer server;
    SecureStorage storage;
    SessionStore store;
    ApiClient client;
    AuthApi authApi;
    TokenRefresher refresher;
};

} // namespace

TEST_F(ApiClientTest, HeadersFollowTheFirstRequestAndTheBearerTheSession)
{
    // The last argument makes the answer stay in place, so it serves all three requests.
    server.answer({"GET", QStringLiteral("/ping"), 200, "{}"}, true);
    runTask(get(QStringLiteral("/ping")));
    runTask(get(QStringLiteral("/ping")));
    runTask(store.clear());
    runTask(get(QStringLiteral("/ping")));
    const auto &requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    // The version is read only after the first request has been sent, so that request lacks the
    // header and the second one has it.
    EXPECT_TRUE(requests[0].header("X-App-Version").isEmpty());
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(requests[1].header("X-App-Version"), "1.17.0+29");
    EXPECT_EQ(requests[1].header("X-App-Platform"), "linux");
    // After the store is cleared the request still goes out, only without a bearer token.
    EXPECT_TRUE(requests[2].header("Authorization").isEmpty());
    EXPECT_EQ(server.requests().value(0).header("Cookie"), QByteArray());
}

TEST_F(ApiClientTest, ConcurrentUnauthorisedRequestsShareOneSignedRefresh)
{
    // One 401 for each of the three requests, followed by a lasting 200 for the repeats. The path
    // /groups also answers /groups/a, /groups/b and /groups/c.
    server.answer({"GET", QStringLiteral("/groups"), 401, R"({"message":"expired"})"});
    server.answer({"GET", QStringLiteral("/groups"), 401, R"({"message":"expired"})"});
    server.answer({"GET", QStringLiteral("/groups"), 401, R"({"message":"expired"})"});
    // The delay of 50 ms keeps the refresh open while the other 401 answers arrive, so they join
    // it.
    server.answer({"POST", QStringLiteral("/auth/refresh"), 200, kNewSession, 50});
    server.answer({"GET", QStringLiteral("/groups"), 200, "[]"}, true);
    // All three are started before the first is awaited; run one after another, they would not
    // share a refresh.
    auto a = get(QStringLiteral("/groups/a"));
    auto b = get(QStringLiteral("/groups/b"));
    auto c = get(QStringLiteral("/groups/c"));
    EXPECT_EQ(runTask(std::move(a)).status, 200);
    EXPECT_EQ(runTask(std::move(b)).status, 200);
    EXPECT_EQ(runTask(std::move(c)).status, 200);
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/refresh")), 1);
    int retried = 0;
    for (const auto &request : server.requests())
        retried += request.header("Authorization") == "Bearer access-2";
    EXPECT_EQ(retried, 3);
    ASSERT_TRUE(store.current());
    EXPECT_EQ(store.current()->accessToken, QStringLiteral("access-2"));
    EXPECT_TRUE(store.current()->proofKey) << "the device keeps its proof key";
    EXPECT_FALSE(store.current()->refreshRequest);

    // Requests 0 to 2 are the original calls, so the refresh is request 3.
    const auto refresh = nlohmann::json::parse(server.requests()[3].body.toStdString());
    EXPECT_EQ(refresh["refreshToken"], "refresh-1");
    EXPECT_EQ(refresh["requestId"].get<std::string>().size(), 32u);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(refresh["proofKey"])).size(), 32);
    // Had the secret key been sent by mistake, the two values would be equal.
    EXPECT_NE(QByteArray::fromBase64(QByteArray::fromStdString(refresh["proofKey"])), *store.current()->proofKey)
        << "only the public key travels";
}

TEST_F(ApiClientTest, RefreshOutcomesDecideTheSession)
{
    // One row describes a first 401, the answers to the refresh and the repeat where they take
    // place, and the state expected afterwards. An empty tokenLine means that nothing may be
    // logged.
    struct Case
    {
        QByteArray firstBody;
        std::optional<CannedAnswer> refresh;
        std::optional<CannedAnswer> retry;
        bool sessionKept;
        SessionEnd reason;
        QString tokenLine;
        int failedStatus;
    };
    // In turn: a replaced device, which ends the session without a refresh; a refresh refused with
    // 401, which expires it; a refresh that fails with 500, which keeps it and logs a line; and a
    // repeat that gets 401 again, which also keeps it and logs.
    const std::vector<Case> cases = {
        {R"({"error":"device_replaced"})", {}, {}, false, SessionEnd::evictedByOtherDevice, {}, 401},
        {"{}", CannedAnswer{"POST", QStringLiteral("/auth/refresh"), 401, R"({"error":"unauthorized"})"}, {}, false,
         SessionEnd::expired, {}, 401},
        {"{}", CannedAnswer{"POST", QStringLiteral("/auth/refresh"), 500, "{}"}, {}, true, SessionEnd::none,
         QStringLiteral("401 на GET /groups/:id/messages: обновление не удалось: ApiException(500)"), 401},
        {"{}", CannedAnswer{"POST", QStringLiteral("/auth/refresh"), 200, kNewSession},
         CannedAnswer{"GET", QStringLiteral("/groups"), 401, R"({"message":"again"})"}, true, SessionEnd::none,
         QStringLiteral("401 на GET /groups/:id/messages: повтор с новым токеном — снова 401"), 401},
    };
    for (const auto &c : cases) {
        // The end reason, the session and the log outlast a row, so each is reset before the next
        // one.
        runTask(preferences.remove(QStringLiteral("session_end_reason")));
        runTask(store.replaceSession({QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("u1"),
                                      std::nullopt, std::nullopt}));
        runTask(CrashLog().clear());
        server.answer({"GET", QStringLiteral("/groups"), 401, c.firstBody});
        if (c.refresh)
            server.answer(*c.refresh);
        if (c.retry)
            server.answer(*c.retry);
        // The logged lines show this path with :id in place of g1 and without the query.
        const auto failure = failureOf(get(QStringLiteral("/groups/g1/messages?after=5")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->status, c.failedStatus);
        EXPECT_EQ(store.current().has_value(), c.sessionKept) << c.firstBody.constData();
        EXPECT_EQ(store.readSessionEndReason(), c.reason);
        EXPECT_EQ(tokenLines(), c.tokenLine.isEmpty() ? QStringList() : QStringList{c.tokenLine});
    }
    // Three of the four rows reach the refresh.
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/refresh")), 3) << "device_replaced needs no refresh";
}

TEST_F(ApiClientTest, ALostRefreshIsRepeatedWithTheSameRequestAndAStaleRequestIsNotRefreshed)
{
    server.answer({"POST", QStringLiteral("/auth/refresh"), 500, "{}"});
    server.answer({"POST", QStringLiteral("/auth/refresh"), 200, kNewSession});
    // Calls the refresher directly, so the client's handling of a 401 plays no part in this half.
    EXPECT_THROW(runTask(refresher.refresh(*store.current())), ApiException);
    ASSERT_TRUE(store.current()->refreshRequest) << "the pending id is kept for the repeat";
    // Reads the session from the store again, because the pending request id was saved there by
    // the failed attempt.
    runTask(refresher.refresh(*store.current()));
    const auto first = nlohmann::json::parse(server.requests()[0].body.toStdString());
    const auto second = nlohmann::json::parse(server.requests()[1].body.toStdString());
    // With the same id and the same proof, the second attempt is the first request repeated and
    // not a new one.
    EXPECT_EQ(first["requestId"], second["requestId"]);
    EXPECT_EQ(first["proof"], second["proof"]);
    EXPECT_NE(refreshProofMessage(QStringLiteral("a"), QStringLiteral("id")),
              refreshProofMessage(QStringLiteral("b"), QStringLiteral("id")));
    EXPECT_TRUE(refreshProofMessage(QStringLiteral("a"), QStringLiteral("id")).startsWith("kiveta-refresh-v1:"));

    // A 401 for a request stamped before the session changed reaches the caller untouched.
    server.answer({"GET", QStringLiteral("/slow"), 401, "{}", 100});
    // Started, and so stamped, under the old session; the answer comes after 100 ms, when the
    // store already holds access-3.
    auto stale = get(QStringLiteral("/slow"));
    runTask(store.replaceSession({QStringLiteral("access-3"), QStringLiteral("refresh-3"), QStringLiteral("u1"),
                                  std::nullopt, std::nullopt}));
    const auto failure = failureOf(std::move(stale));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, 401);
    // Still the two refreshes from the first half, so the late 401 caused none.
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/refresh")), 2);
}

TEST_F(ApiClientTest, SignOutDuringARefreshDropsItsResult)
{
    server.answer({"POST", QStringLiteral("/auth/refresh"), 200, kNewSession, 100});
    auto refresh = refresher.refresh(*store.current());
    // Clears the store after 20 ms, while the refresh answer is due only after 100 ms.
    QTimer::singleShot(20, [this] { store.clear(); });
    EXPECT_THROW(runTask(std::move(refresh)), SessionGone);
    // The new session that arrived must not bring back the one the user has ended.
    EXPECT_FALSE(store.current());
}

TEST_F(ApiClientTest, ADeviceReplacedOnTheRetryEndsTheSessionToo)
{
    // The answers are used in order: the first 401 leads to the refresh, and the repeat then meets
    // the replaced device.
    server.answer({"GET", QStringLiteral("/groups"), 401, "{}"});
    server.answer({"POST", QStringLiteral("/auth/refresh"), 200, kNewSession});
    server.answer({"GET", QStringLiteral("/groups"), 401, R"({"error":"device_replaced"})"});
    EXPECT_TRUE(failureOf(get(QStringLiteral("/groups"))));
    EXPECT_FALSE(store.current());
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::evictedByOtherDevice);
}

TEST_F(ApiClientTest, RedirectsStayOnTheBackendsOrigin)
{
    // A second server with its own base URL stands for a foreign origin, and its lasting answer
    // would serve a redirected request if one came.
    kiveta::testing::CannedHttpServer elsewhere;
    elsewhere.answer({"GET", QStringLiteral(""), 200, "{}"}, true);
    const QByteArray foreign = elsewhere.baseUrl().toString().toUtf8() + "/steal";
    server.answer({"GET", QStringLiteral("/away"), 302, "", 0, false, "application/json", foreign});
    server.answer({"GET", QStringLiteral("/here"), 307, "", 0, false, "application/json",
                   server.baseUrl().toString().toUtf8() + "/moved"});
    server.answer({"GET", QStringLiteral("/moved"), 200, "{}"});
    EXPECT_TRUE(failureOf(get(QStringLiteral("/away"))));
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the bearer never leaves the backend";
    // A redirect within the backend is followed, and the bearer token goes along to the new path.
    EXPECT_EQ(runTask(get(QStringLiteral("/here"))).status, 200);
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer access-1");
}

TEST_F(ApiClientTest, BrokenRepliesMapToTheirTexts)
{
    // The reader wants a number named n, which none of the replies below delivers.
    std::function<int(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return json.at("n").get<int>();
    };
    // Returns the message of the resulting error, or an empty string on success, which matches
    // none of the expected texts.
    auto messageOf = [&](QString path) {
        HttpRequest request;
        request.path = std::move(path);
        try {
            runTask(requestJson<int>(client.sendAuthorised(std::move(request)), reader));
        } catch (const ApiException &error) {
            return error.message;
        }
        return QString();
    };
    server.answer({"GET", QStringLiteral("/garbage"), 200, "{\"n\": 1,,,"});
    server.answer({"GET", QStringLiteral("/html"), 200, "<html>hi</html>", 0, false, "text/html"});
    // The body is 1024 bytes over the transport's limit. It is reported as a network failure, not
    // as a format error.
    server.answer({"GET", QStringLiteral("/huge"), 200, QByteArray(HttpTransport::kMaxReplyBytes + 1024, ' ')});
    // The network manager repeats a GET once on a dropped connection, so it drops every time.
    server.answer({"GET", QStringLiteral("/dropped"), 200, "", 0, true}, true);
    EXPECT_EQ(messageOf(QStringLiteral("/garbage")), QStringLiteral("Неожиданный формат ответа сервера"));
    EXPECT_EQ(messageOf(QStringLiteral("/html")), QStringLiteral("Неожиданный формат ответа сервера"));
    EXPECT_EQ(messageOf(QStringLiteral("/huge")), QStringLiteral("Сбой сети"));
    EXPECT_EQ(messageOf(QStringLiteral("/dropped")), QStringLiteral("Нет связи с сервером"));

    // A client of its own, aimed at a port where no answer is expected, shows that a refused
    // connection gives the same text as a dropped one.
    ApiClient nowhere(store, QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    HttpRequest request;
    request.path = QStringLiteral("/ping");
    try {
        runTask(nowhere.sendAuthorised(std::move(request)));
        ADD_FAILURE() << "a closed port answered";
    } catch (const HttpFailure &failure) {
        EXPECT_EQ(apiErrorFrom(failure).message, QStringLiteral("Нет связи с сервером"));
    }
}
