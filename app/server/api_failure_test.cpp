/*
 * Tests the failure mapping and the request wrappers on hand-built replies, with no server
 * involved. One helper wraps a reply in an HttpFailure for apiErrorFrom, the other delivers it as
 * a successful request for requestJson, and runTask hands back the result of each coroutine. The
 * optional-call test also reads the crash log back, so it sets up temporary app folders first.
 */
#include "app/server/api_failure.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {
// The kind given here does not affect the result, because apiErrorFrom looks at the reply first
// when there is one.
HttpFailure replied(int status, QByteArray body)
{
    return HttpFailure(HttpFailure::Kind::status, HttpRequest{}, HttpReply{status, std::move(body), {}});
}

// Takes the reply by value so that it lives in the coroutine frame; a reference to a caller's
// temporary could dangle by the time the task is awaited.
QCoro::Task<HttpReply> answer(HttpReply reply)
{
    co_return reply;
}
} // namespace

TEST(ApiErrorFromTest, MapsEveryKindOfFailure)
{
    // An empty status or code is an expectation too: the optionals are compared whole, so the
    // error must carry none.
    struct Case
    {
        HttpFailure failure;
        QString message;
        std::optional<int> status;
        std::optional<QString> code;
        bool routeUnknown;
    };
    // The device_replaced row must stay last, because the check after the loop takes it with
    // back(). The two "Cannot GET" rows differ only by a leading space, which is enough to miss
    // the anchored pattern. In the row with "error":7 the code is dropped for not being a string,
    // while the message is still used.
    const std::vector<Case> cases = {
        {HttpFailure(HttpFailure::Kind::timeout, {}), QStringLiteral("Сервер не отвечает"), {}, {}, false},
        {HttpFailure(HttpFailure::Kind::connection, {}), QStringLiteral("Нет связи с сервером"), {}, {}, false},
        {HttpFailure(HttpFailure::Kind::cancelled, {}), QStringLiteral("Запрос отменён"), {}, {}, false},
        {HttpFailure(HttpFailure::Kind::other, {}), QStringLiteral("Сбой сети"), {}, {}, false},
        {replied(404, R"({"message":"Cannot GET /api/nope"})"), QStringLiteral("Эта возможность серверу пока незнакома"), 404, {}, true},
        {replied(404, R"({"message":" Cannot GET /api/nope"})"), QStringLiteral(" Cannot GET /api/nope"), 404, {}, false},
        {replied(422, R"({"message":["первое","второе"],"error":"invalid"})"), QStringLiteral("первое\nвторое"), 422, QStringLiteral("invalid"), false},
        {replied(422, R"({"message":[]})"), QStringLiteral("Сервер ответил ошибкой 422"), 422, {}, false},
        {replied(500, "<html>oops</html>"), QStringLiteral("Сервер ответил ошибкой 500"), 500, {}, false},
        {replied(409, R"({"message":"Занято","error":7})"), QStringLiteral("Занято"), 409, {}, false},
        {replied(409, R"({"message":"no key packages available for this device; it must come online to publish more","error":"no_key_packages"})"),
         noKeyPackagesError().message, 409, QStringLiteral("no_key_packages"), false},
        {replied(401, R"({"message":"x","error":"device_replaced"})"), QStringLiteral("x"), 401, QStringLiteral("device_replaced"), false},
    };
    for (const auto &c : cases) {
        const ApiException error = apiErrorFrom(c.failure);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.status, c.status);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.routeUnknown, c.routeUnknown) << c.message.toStdString();
    }
    EXPECT_TRUE(isDeviceReplaced(apiErrorFrom(cases.back().failure)));
}

TEST(ApiErrorFromTest, SanitizedPathsNameTheRouteOnly)
{
    EXPECT_EQ(sanitizePath(QStringLiteral("/groups/g1/messages?after=5")), QStringLiteral("/groups/:id/messages"));
    // Replacement goes by digits, not by position, so "abc" stays although it is followed by a
    // further segment just as "g1" is above.
    EXPECT_EQ(sanitizePath(QStringLiteral("/devices/links/abc/state")), QStringLiteral("/devices/links/abc/state"));
}

TEST(RequestJsonTest, EmptyAndMisshapedBodies)
{
    // A missing "n" makes at() throw and a text value makes get<int>() throw. Both are nlohmann
    // exceptions, which requestJson turns into the unexpected-format error.
    std::function<int(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return json.at("n").get<int>();
    };
    EXPECT_EQ(runTask(requestJson<int>(answer({200, R"({"n":4})", {}}), reader)), 4);
    // Returns an empty string when nothing is thrown, so a call that wrongly succeeds fails its
    // comparison with the expected text.
    auto messageOf = [&](HttpReply reply) {
        try {
            runTask(requestJson<int>(answer(std::move(reply)), reader));
        } catch (const ApiException &error) {
            return error.message;
        }
        return QString();
    };
    // The reader is not called here: nullIsEmpty is left false, so an empty body is refused first.
    EXPECT_EQ(messageOf({204, "", {}}), QStringLiteral("Пустой ответ сервера"));
    EXPECT_EQ(messageOf({200, R"({"n":"four"})", {}}), QStringLiteral("Неожиданный формат ответа сервера"));
    EXPECT_EQ(messageOf({200, R"({"m":1})", {}}), QStringLiteral("Неожиданный формат ответа сервера"));
    // This body fails at parsing, before the reader runs, yet ends in the same text as a readable
    // body of the wrong shape.
    EXPECT_EQ(messageOf({200, "garbage{", {}}), QStringLiteral("Неожиданный формат ответа сервера"));
}

TEST(RunOptionalCallTest, RefusalsAreRecordedAndSilencesAreNot)
{
    kiveta::testing::TempAppFolders folders;
    // The inner lambda has no co_await or co_return, so it is a plain function that throws as soon
    // as it is called. runOptionalCall still catches this, because it makes the call inside its
    // try block.
    auto failing = [](ApiException error) {
        return std::function<QCoro::Task<int>()>([error]() -> QCoro::Task<int> { throw error; });
    };
    EXPECT_EQ(runTask(runOptionalCall<int>(QStringLiteral("разбор приглашений"),
                                           failing(ApiException(QStringLiteral("нет"), 403)))),
              std::nullopt);
    // The last argument sets routeUnknown, which selects the text about an unknown route; the 404
    // then does not appear in the record.
    EXPECT_EQ(runTask(runOptionalCall<int>(QStringLiteral("слияние раскладки"),
                                           failing(ApiException(QStringLiteral("x"), 404, {}, true)))),
              std::nullopt);
    // No status means no reply, so nothing is recorded: the three failures so far leave two
    // records.
    EXPECT_EQ(runTask(runOptionalCall<int>(QStringLiteral("свои устройства"),
                                           failing(ApiException(QStringLiteral("Сервер не отвечает"))))),
              std::nullopt);
    std::function<QCoro::Task<int>()> fine = []() -> QCoro::Task<int> { co_return 3; };
    EXPECT_EQ(runTask(runOptionalCall<int>(QStringLiteral("x"), fine)), 3);
    // Only ApiException counts as a refusal, so a programming error must reach the caller rather
    // than become an empty result.
    std::function<QCoro::Task<int>()> broken = []() -> QCoro::Task<int> { throw std::logic_error("bug"); };
    EXPECT_THROW(runTask(runOptionalCall<int>(QStringLiteral("x"), broken)), std::logic_error);

    // runOptionalCall does not wait on its report, so the log is drained before it is read back.
    runTask(CrashLog::drained());
    const auto records = CrashLog().readAll();
    // ASSERT rather than EXPECT, because the lines below index two records and must not run with
    // fewer.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].error, QStringLiteral("разбор приглашений: сервер ответил 403"));
    EXPECT_EQ(records[0].source, CrashSource::optional);
    EXPECT_EQ(records[1].error, QStringLiteral("слияние раскладки: сервер не знает такого маршрута"));

    // The exception's own message "m" and the fallback "f" are both passed over for a 401, which
    // has a text of its own.
    EXPECT_EQ(sessionFailureText(std::make_exception_ptr(ApiException(QStringLiteral("m"), 401)), QStringLiteral("f")),
              std::make_pair(true, QStringLiteral("Сервер не признал сеанс. Попробуйте ещё раз")));
    EXPECT_EQ(sessionFailureText(std::make_exception_ptr(ApiException(QStringLiteral("m"))), QStringLiteral("f")),
              std::make_pair(false, QStringLiteral("m")));
    EXPECT_EQ(sessionFailureText(std::make_exception_ptr(std::runtime_error("x")), QStringLiteral("f")),
              std::make_pair(true, QStringLiteral("f")));
}

TEST(ApiFailureTest, ServerOrNetworkFailures)
{
    EXPECT_TRUE(isServerOrNetworkFailure(std::make_exception_ptr(ApiException("x", 503))));
    EXPECT_TRUE(isServerOrNetworkFailure(std::make_exception_ptr(ApiException("x"))));
    EXPECT_FALSE(isServerOrNetworkFailure(std::make_exception_ptr(ApiException("x", 404))));
    // A FormatException is no ApiException, so it gives false even though it has no status either.
    EXPECT_FALSE(isServerOrNetworkFailure(std::make_exception_ptr(FormatException("x"))));
}
