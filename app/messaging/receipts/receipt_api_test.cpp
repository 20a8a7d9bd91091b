/*
 * Runs the receipt calls against a local server that gives prepared answers, and checks both the
 * parsed results and the way failures are mapped. The first test covers successful replies, their
 * default values and the body that put sends. The second walks a table of refusals and malformed
 * replies, comparing the failure as text, so that exceptions of different types fit into one
 * column.
 */
#include "app/messaging/receipts/receipt_api.h"

#include "app/core/app_exceptions.h"
#include "app/crypto/crypto_test_support.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::CannedHttpServer;
using kiveta::testing::cannedSession;
using kiveta::testing::runTask;
using kiveta::testing::SignedInClient;

namespace {

class ReceiptApiTest : public ::testing::Test
{
protected:
    // The type name of the failure, with the message of an ApiException.
    static QString failureOf(QCoro::Task<void> call)
    {
        // The ApiException handler stands first so that its message is kept, while the second
        // gives only the type name. An exception of neither kind leaves the function.
        try {
            runTask(std::move(call));
        } catch (const ApiException &error) {
            return QStringLiteral("ApiException: ") + error.message;
        } catch (const AppException &error) {
            return error.typeName();
        }
        // A call that succeeds where a failure was expected shows up as a mismatch with this word.
        return QStringLiteral("none");
    }

    // The order of these members matters: the client needs the server's address and the folder,
    // and the api needs the client. Members are built from top to bottom and destroyed in reverse,
    // so each one outlives those that use it.
    kiveta::testing::TempAppFolders m_folders;
    CannedHttpServer m_server;
    SignedInClient m_signedIn{m_server.baseUrl(), QDir(m_folders.root()), cannedSession()};
    ReceiptApi m_api{m_signedIn.client()};
};

// One overload per result type drops the value, which lets the three calls share a single
// Task<void> variable in the table test.
QCoro::Task<void> discard(QCoro::Task<ReceiptSettings> call)
{
    co_await std::move(call);
}
QCoro::Task<void> discard(QCoro::Task<QList<SealedReceipt>> call)
{
    co_await std::move(call);
}
QCoro::Task<void> discard(QCoro::Task<ReceiptPutResult> call)
{
    co_await std::move(call);
}

} // namespace

TEST_F(ReceiptApiTest, ReadsSettingsListsAndPutReplies)
{
    // Each reply leaves out one field: without enabled the setting is on, without version it is 0.
    m_server.answer({"GET", QStringLiteral("/receipts/settings"), 200, R"({"version":3})"});
    EXPECT_EQ(runTask(m_api.getSettings()), (ReceiptSettings{true, 3}));
    m_server.answer({"GET", QStringLiteral("/receipts/settings"), 200, R"({"enabled":false})"});
    EXPECT_EQ(runTask(m_api.getSettings()), (ReceiptSettings{false, 0}));

    // The first receipt has all its fields and a time with milliseconds. The second has neither
    // epoch nor revision and an unknown mode, so it must read as 0, 0 and not account.
    m_server.answer({"GET", QStringLiteral("/groups/g1/receipts"), 200,
                     R"([{"deviceId":"d1","sealed":"AQI=","sentAt":"2026-12-31T10:00:00.000Z",
                          "epoch":4,"mode":"account","revision":7},
                         {"deviceId":"d2","sealed":"AwQ=","sentAt":"2026-12-31T10:00:01Z","mode":"x"}])"});
    const QList<SealedReceipt> listed = runTask(m_api.list(QStringLiteral("g1")));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], (SealedReceipt{"d1", "\x01\x02", *parseIso("2026-12-31T10:00:00Z"), 4,
                                        true, 7}));
    EXPECT_EQ(listed[1], (SealedReceipt{"d2", "\x03\x04", *parseIso("2026-12-31T10:00:01Z"), 0,
                                        false, 0}));
    // An empty body is an empty list here, whereas for the settings and for put it is an error, as
    // the next test shows.
    m_server.answer({"GET", QStringLiteral("/groups/g1/receipts"), 200, ""});
    EXPECT_TRUE(runTask(m_api.list(QStringLiteral("g1"))).isEmpty());

    // The reply names no revision, so the 8 that was sent comes back.
    m_server.answer({"PUT", QStringLiteral("/groups/g1/receipts"), 200, R"({"accepted":true})"});
    EXPECT_EQ(runTask(m_api.put(QStringLiteral("g1"), true, 5, "\x01\x02", 8, 2)),
              (ReceiptPutResult{true, 8}));
    // Compared as parsed JSON, so the order of the keys does not matter. The two sealed bytes
    // travel as base64 text.
    EXPECT_EQ(nlohmann::json::parse(m_server.requests().last().body.toStdString()),
              (nlohmann::json{{"epoch", 5}, {"mode", "account"}, {"sealed", "AQI="},
                              {"revision", 8}, {"version", 2}}));
    // A receipt that was not accepted is still a result, and the server's revision 11 replaces the
    // 9 that was sent.
    m_server.answer({"PUT", QStringLiteral("/groups/g1/receipts"), 200,
                     R"({"accepted":false,"revision":11})"});
    EXPECT_EQ(runTask(m_api.put(QStringLiteral("g1"), false, 5, "\x01", 9, 2)),
              (ReceiptPutResult{false, 11}));
    EXPECT_EQ(nlohmann::json::parse(m_server.requests().last().body.toStdString())["mode"], "epoch");
}

TEST_F(ReceiptApiTest, RefusalsBecomeTheirFailures)
{
    enum class Call { settings, list, put };
    struct Case
    {
        const char *name;
        Call call;
        int status;
        QByteArray body;
        QString expected;
    };
    // The texts used when a successful status comes with no body, or with one that the readers
    // reject.
    const QString empty = QStringLiteral("ApiException: Пустой ответ сервера");
    const QString format = QStringLiteral("ApiException: Неожиданный формат ответа сервера");
    // The 404 rows differ only in the body: without the code not_found, be it another code, HTML
    // or a message that is no text, the feature is missing; with it, the server's message is
    // passed on. The 200 rows show that a FormatException from a reader reaches the caller as an
    // ApiException.
    const Case cases[] = {
        {"setting changed", Call::put, 409,
         R"({"error":"receipt_setting_changed","message":"the receipts setting changed","version":2})",
         QStringLiteral("ReceiptSettingChanged")},
        {"group too large", Call::put, 422, R"({"error":"group_too_large","message":"no receipts"})",
         QStringLiteral("ReceiptGroupTooLarge")},
        {"unknown route", Call::list, 404,
         R"({"error":"route_unknown","message":"Cannot GET /api/groups/g1/receipts"})",
         QStringLiteral("ReceiptsNotSupported")},
        {"404 without a message", Call::settings, 404, "<html>no</html>",
         QStringLiteral("ReceiptsNotSupported")},
        {"404 with a message that is not text", Call::put, 404, R"({"message":5})",
         QStringLiteral("ReceiptsNotSupported")},
        {"unknown group", Call::list, 404, R"({"error":"not_found","message":"group not found"})",
         QStringLiteral("ApiException: group not found")},
        {"not a member", Call::put, 403, R"({"message":"not a member of this group"})",
         QStringLiteral("ApiException: not a member of this group")},
        {"empty settings", Call::settings, 200, "", empty},
        {"empty put reply", Call::put, 200, "", empty},
        {"settings not an object", Call::settings, 200, "[]", format},
        {"receipt without its time", Call::list, 200, R"([{"deviceId":"d1","sealed":"AQI="}])",
         format},
        {"receipt with an unreadable time", Call::list, 200,
         R"([{"deviceId":"d1","sealed":"AQI=","sentAt":"soon"}])", format},
        {"receipt without a device", Call::list, 200,
         R"([{"sealed":"AQI=","sentAt":"2026-12-31T10:00:00Z"}])", format},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QByteArray method = each.call == Call::put ? "PUT" : "GET";
        const QString path = each.call == Call::settings ? QStringLiteral("/receipts/settings")
                                                         : QStringLiteral("/groups/g1/receipts");
        // The answer must be in place before the call is made, since a QCoro task starts running
        // as soon as it is created.
        m_server.answer({method, path, each.status, each.body});
        // Only the chosen branch is evaluated, so each case sends one request. A failure stays
        // inside the task until it is awaited, which is why the call can be made here and its
        // exception still be caught in failureOf.
        QCoro::Task<void> call = each.call == Call::settings ? discard(m_api.getSettings())
                                 : each.call == Call::list
                                     ? discard(m_api.list(QStringLiteral("g1")))
                                     : discard(m_api.put(QStringLiteral("g1"), false, 1, "x", 1, 0));
        EXPECT_EQ(failureOf(std::move(call)), each.expected);
    }
}
