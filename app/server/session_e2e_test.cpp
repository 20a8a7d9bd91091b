// Registration, sign-in and the signed refresh against the real local backend.

#include "app/core/preferences.h"
#include "app/server/account_auth.h"
#include "app/server/api_failure.h"
#include "app/server/test_keys.h"
#include "app/testing/backend_fixture.h"
#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// Wires the real store, client, refresher and account code to a backend, so a request can run into
// an expired token and be renewed on the way.
class SessionEndToEndTest : public ::testing::Test
{
protected:
    SessionEndToEndTest()
        : storage(kiveta::testing::freshSecureStorage())
        , store(storage, preferences)
        , client(store, backend.baseUrl())
        , authApi(client)
        , refresher(store, authApi, kiveta::testing::sodiumKeys())
        , auth(authApi, store, preferences, realArgon2Keys())
    {
        // The refresher needs the AuthApi, which needs the client, so the client can learn of the
        // refresher only after all three exist. The lambda captures this, which ties the client to
        // the fixture's lifetime.
        client.setRefresher([this](Session session) { return refresher.refresh(std::move(session)); });
    }
    ~SessionEndToEndTest() override { runTask(storage.remove(SessionStore::kEntry)); }

    // The derivation must be deterministic across sign-ins; the test keys hash password and salt.
    static NativeKeys realArgon2Keys() { return kiveta::testing::sodiumKeys(); }

    // Goes through sendAuthorised, so an expired access token takes the refresh path here.
    HttpReply getMe()
    {
        HttpRequest request;
        request.path = QStringLiteral("/users/me");
        return runTask(client.sendAuthorised(std::move(request)));
    }

    // Members are built in this order, and each one uses references to those above it; moving one
    // up would hand out an object not yet constructed.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    kiveta::testing::BackendFixture backend;
    SecureStorage storage;
    SessionStore store;
    ApiClient client;
    AuthApi authApi;
    TokenRefresher refresher;
    AccountAuth auth;
};

} // namespace

TEST_F(SessionEndToEndTest, RegisterSignInAndRefreshWithASignedProof)
{
    const QString email = QStringLiteral("anna.%1@example.org").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    runTask(auth.registerAccount(QStringLiteral("Анна"), email, QStringLiteral("длинный пароль 42"),
                                 normalizeUsername(QStringLiteral("@Anna_") + email.mid(5, 8))));
    ASSERT_TRUE(store.current());
    const QString firstToken = store.current()->accessToken;
    EXPECT_EQ(getMe().status, 200);

    // An expired access token is renewed once with a proof the server checks, and the request
    // goes through.
    backend.call("POST", QStringLiteral("/_test/sessions/expire"), {{"userId", store.current()->userId.toStdString()}});
    EXPECT_EQ(getMe().status, 200);
    // The changed token shows that the second request succeeded through a renewal and not with the
    // expired one.
    EXPECT_NE(store.current()->accessToken, firstToken);

    // A new sign-in on the same account works with the same password and is refused with another.
    runTask(auth.signIn(email, QStringLiteral("длинный пароль 42")));
    EXPECT_EQ(getMe().status, 200);
    try {
        runTask(auth.signIn(email, QStringLiteral("другой пароль 42")));
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const ApiException &error) {
        // The failure must be the server's refusal, with a text to show, and not some other error.
        EXPECT_EQ(error.status, 401);
        EXPECT_FALSE(error.message.isEmpty());
    }

    // Nothing secret reaches the diagnostics.
    runTask(CrashLog::drained());
    // Read after pending log writes have finished, so late lines are included. The last check
    // looks for the first word of the password.
    QFile log(CrashLog::filePath());
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray text = log.readAll();
        EXPECT_FALSE(text.contains(store.current()->accessToken.toUtf8()));
        EXPECT_FALSE(text.contains(store.current()->refreshToken.toUtf8()));
        EXPECT_FALSE(text.contains("длинный"));
    }
}

// Both ways on are closed: logout ends the refresh token and the access token is expired, so getMe
// has to try a refresh and the refresh is refused.
TEST_F(SessionEndToEndTest, ARefusedRefreshEndsTheSessionAsExpired)
{
    auto account = backend.registerAccount();
    // The fixture returns the proof key separately, so it is added here for the refresher to sign
    // with.
    runTask(store.replaceSession(account.session.withProofKey(account.proofKey, std::nullopt)));
    backend.call("POST", QStringLiteral("/auth/logout"), {{"refreshToken", account.session.refreshToken.toStdString()}});
    backend.call("POST", QStringLiteral("/_test/sessions/expire"), {{"userId", account.session.userId.toStdString()}});
    try {
        getMe();
        ADD_FAILURE() << "a closed session was accepted";
    } catch (const HttpFailure &failure) {
        EXPECT_EQ(apiErrorFrom(failure).status, 401);
    }
    // Besides failing the request, the refusal must sign the user out and leave a reason that can
    // be read afterwards.
    EXPECT_FALSE(store.current());
    EXPECT_EQ(store.readSessionEndReason(), SessionEnd::expired);
}
