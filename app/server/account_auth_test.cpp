/*
 * Tests password key derivation, user name clean-up, sign-in and registration. The derivation
 * tests call the free functions with recording keys, which note each derivation. The account tests
 * run a whole AccountAuth against a canned HTTP server, then look at three places: the request
 * bodies, the recorded derivations and the session store. Together these show what left the device
 * and what stayed on it.
 */
#include "app/server/account_auth.h"

#include "app/core/preferences.h"
#include "app/server/test_keys.h"
#include "app/testing/canned_http_server.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Sixteen bytes, the one salt size that is accepted.
const QString kSalt = QString::fromLatin1(QByteArray(16, 's').toBase64());

// The defaults form an accepted set at the lower limits, so a test names only the value it wants
// to break.
KdfParams params(qint64 memory = 65536, qint64 iterations = 3, qint64 parallelism = 1,
                 qint64 length = 32, QString salt = kSalt, QString algorithm = QStringLiteral("argon2id"))
{
    return {salt, algorithm, memory, iterations, parallelism, length};
}

// Returns the text of the refusal, or an empty string if the parameters were accepted, which then
// fails the caller's comparison.
QString refusalOf(const NativeKeys &keys, KdfParams p)
{
    try {
        runTask(derivePasswordKeys(keys, QStringLiteral("pw"), p));
    } catch (const ApiException &error) {
        // No status means that the refusal was made on the client and is not a server's answer.
        EXPECT_FALSE(error.status);
        return error.message;
    }
    return QString();
}

// Members are built in the order they are declared, and each needs earlier ones: preferences takes
// its path from folders, client its address from server, and auth a pointer to derivations. Keep
// that order when adding a member.
class AccountAuthTest : public ::testing::Test
{
protected:
    AccountAuthTest()
        : storage(kiveta::testing::freshSecureStorage())
        , store(storage, preferences)
        , client(store, server.baseUrl())
        , authApi(client)
        , auth(authApi, store, preferences, kiveta::testing::sodiumKeys(&derivations))
    {
    }
    // Removes the stored session entry so that it does not outlast the test.
    ~AccountAuthTest() override { runTask(storage.remove(SessionStore::kEntry)); }

    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    kiveta::testing::CannedHttpServer server;
    SecureStorage storage;
    SessionStore store;
    ApiClient client;
    AuthApi authApi;
    QList<kiveta::testing::DerivationCall> derivations;
    AccountAuth auth;
};

} // namespace

TEST(DerivePasswordKeysTest, RefusesParametersOutsideTheBoundsBeforeDeriving)
{
    QList<kiveta::testing::DerivationCall> calls;
    const NativeKeys keys = kiveta::testing::sodiumKeys(&calls);
    const QString unsafe = QStringLiteral("Сервер прислал небезопасные параметры проверки пароля. Вход "
                                          "остановлен, пароль никуда не отправлен.");
    // Each set breaks one rule, mostly by a single step: 65535 and 262145 KiB, 2 and 11
    // iterations, 0 and 5 lanes, length 31, and salts of 15 and 17 bytes. The last salt is not
    // Base64 at all.
    const std::vector<KdfParams> refused = {
        params(65535), params(262145), params(65536, 2), params(65536, 11), params(65536, 3, 0),
        params(65536, 3, 5), params(65536, 3, 1, 31),
        params(65536, 3, 1, 32, QString::fromLatin1(QByteArray(15, 's').toBase64())),
        params(65536, 3, 1, 32, QString::fromLatin1(QByteArray(17, 's').toBase64())),
        params(65536, 3, 1, 32, QStringLiteral("not base64!")),
    };
    for (const auto &p : refused)
        EXPECT_EQ(refusalOf(keys, p), unsafe) << p.memoryKiB << " " << p.iterations << " " << p.parallelism;
    EXPECT_EQ(refusalOf(keys, params(65536, 3, 1, 32, kSalt, QStringLiteral("argon2i"))),
              QStringLiteral("Сервер просит незнакомый способ проверки пароля (argon2i). Обновите приложение."));
    // None of the refusals may have reached the derivation, since the check has to come before the
    // costly work.
    EXPECT_TRUE(calls.isEmpty());

    // The lowest and the highest accepted values both pass, which shows that the limits are
    // inclusive.
    for (const auto &p : {params(65536, 3, 1), params(262144, 10, 4)})
        runTask(derivePasswordKeys(keys, QStringLiteral("pw"), p));
    EXPECT_EQ(calls.size(), 2);
}

TEST(NormalizeUsernameTest, TrimsLowersAndDropsLeadingAts)
{
    // The space after the @ signs has to go as well, so one trim at the start would not be enough.
    EXPECT_EQ(normalizeUsername(QStringLiteral("  @@ Travel_Anna")), QStringLiteral("travel_anna"));
    EXPECT_EQ(normalizeUsername(QStringLiteral("@")), QString());
    EXPECT_EQ(normalizeUsername(QStringLiteral("Bob")), QStringLiteral("bob"));
}

TEST_F(AccountAuthTest, SignInDerivesSendsNoPasswordAndStoresTheSecretProofKey)
{
    runTask(preferences.setBool(QStringLiteral("email_notice_hidden"), true));
    // These costs differ from the ones used for registration, so the checks below prove that the
    // server's values reached the derivation.
    server.answer({"POST", QStringLiteral("/auth/kdf-params"), 200,
                   QByteArray(R"({"salt":")") + kSalt.toLatin1() +
                       R"(","algorithm":"argon2id","memoryKiB":131072,"iterations":4,"parallelism":2,"length":32})"});
    server.answer({"POST", QStringLiteral("/auth/login"), 200,
                   R"({"accessToken":"a","refreshToken":"r","userId":"u7"})"});
    runTask(auth.signIn(QStringLiteral("anna@example.org"), QStringLiteral("секретный пароль")));
    ASSERT_EQ(derivations.size(), 1);
    EXPECT_EQ(derivations[0].memoryKiB, 131072);
    EXPECT_EQ(derivations[0].parallelism, 2);
    // Request 0 asked for the parameters, so the login is request 1.
    const auto login = nlohmann::json::parse(server.requests()[1].body.toStdString());
    // Exactly three fields, so anything added to the login body, a password included, fails here.
    EXPECT_EQ(login.size(), 3u);
    EXPECT_FALSE(server.requests()[1].body.contains(QStringLiteral("секретный").toUtf8()));
    ASSERT_TRUE(store.current());
    EXPECT_EQ(store.current()->userId, QStringLiteral("u7"));
    ASSERT_TRUE(store.current()->proofKey);
    // The store keeps the secret half while the body carried the public one, so the two must
    // differ.
    EXPECT_NE(store.current()->proofKey->toBase64().toStdString(), login["proofKey"].get<std::string>());
    // The preference has to be removed, not set to false, hence no value at all.
    EXPECT_EQ(preferences.getBool(QStringLiteral("email_notice_hidden")), std::nullopt);
}

TEST_F(AccountAuthTest, MalformedOrUnsafeParametersStopTheSignIn)
{
    // The first body gives the memory as 65536.0, which is refused as a format error because it is
    // not an integer, and the second lacks the salt. The third is well formed, but 1024 KiB is
    // below the lower limit.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {R"({"salt":"c3Nzc3Nzc3Nzc3Nzc3Nzcw==","algorithm":"argon2id","memoryKiB":65536.0,"iterations":3,"parallelism":1,"length":32})",
         QStringLiteral("Неожиданный формат ответа сервера")},
        {R"({"algorithm":"argon2id","memoryKiB":65536,"iterations":3,"parallelism":1,"length":32})",
         QStringLiteral("Неожиданный формат ответа сервера")},
        {R"({"salt":"c3Nzc3Nzc3Nzc3Nzc3Nzcw==","algorithm":"argon2id","memoryKiB":1024,"iterations":3,"parallelism":1,"length":32})",
         QStringLiteral("Сервер прислал небезопасные параметры проверки пароля. Вход остановлен, пароль никуда не отправлен.")},
    };
    for (const auto &[body, message] : cases) {
        server.answer({"POST", QStringLiteral("/auth/kdf-params"), 200, body});
        try {
            runTask(auth.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
            ADD_FAILURE() << "accepted " << body.constData();
        } catch (const ApiException &error) {
            EXPECT_EQ(error.message, message);
        }
    }
    // In all three cases the sign-in stopped before deriving anything and before posting a login.
    EXPECT_TRUE(derivations.isEmpty());
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/login")), 0);
}

TEST_F(AccountAuthTest, RegistrationUsesTheBuiltInParametersWithAFreshSalt)
{
    // No answer is prepared for the parameter request, because registration makes its own
    // parameters.
    server.answer({"POST", QStringLiteral("/auth/register"), 201,
                   R"({"accessToken":"a","refreshToken":"r","userId":"u8"})"});
    runTask(auth.registerAccount(QStringLiteral("Анна"), QStringLiteral("anna@example.org"), QStringLiteral("pw"),
                                 QStringLiteral("anna")));
    ASSERT_EQ(derivations.size(), 1);
    EXPECT_EQ(derivations[0].memoryKiB, 65536);
    EXPECT_EQ(derivations[0].iterations, 3);
    EXPECT_EQ(derivations[0].parallelism, 1);
    EXPECT_EQ(derivations[0].length, 32);
    // The ordered type keeps the fields as they were sent; plain nlohmann::json would sort them by
    // name and defeat the order check below.
    const auto body = nlohmann::ordered_json::parse(server.requests()[0].body.toStdString());
    std::vector<std::string> keys;
    for (const auto &item : body.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "authKey", "kdfSalt", "displayName", "username", "proofKey"}));
    // Sixteen bytes take 24 characters in Base64, padding included.
    EXPECT_EQ(body["kdfSalt"].get<std::string>().size(), 24u);
    // The salt sent has to be the one used for the derivation, or the same password would give
    // another key at the next sign-in.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(body["kdfSalt"])), derivations[0].salt);
    EXPECT_EQ(store.current()->userId, QStringLiteral("u8"));
}
