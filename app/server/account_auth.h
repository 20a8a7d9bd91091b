#pragma once
// Sign-in and registration: the password never leaves the device; argon2id in the native core
// derives the key sent instead of it, under parameters the client checks first.

#include "app/server/auth_api.h"
#include "app/server/native_keys.h"

namespace kiveta {

class Preferences;

// Refuses unknown algorithms and parameters outside the accepted bounds (ApiException without
// status) before anything is derived.
QCoro::Task<PasswordKeys> derivePasswordKeys(const NativeKeys &keys, QString password, KdfParams params);
KdfParams registrationParams();
QString normalizeUsername(const QString &text);

class AccountAuth
{
public:
    // Runs after the session is stored, with the derived keys (the archive key envelope opens
    // with the envelope key).
    using AfterSignIn = std::function<QCoro::Task<void>(PasswordKeys keys)>;

    AccountAuth(AuthApi &authApi, SessionStore &sessionStore, Preferences &preferences, NativeKeys keys,
                AfterSignIn afterSignIn = {})
        : m_authApi(authApi)
        , m_sessionStore(sessionStore)
        , m_preferences(preferences)
        , m_keys(std::move(keys))
        , m_afterSignIn(std::move(afterSignIn))
    {
    }

    // Both end with the new session stored and the after-sign-in step run; the derived keys are
    // handed back.
    QCoro::Task<PasswordKeys> signIn(QString email, QString password);
    QCoro::Task<PasswordKeys> registerAccount(QString displayName, QString email, QString password,
                                              QString username);

private:
    QCoro::Task<void> finish(Session session, QByteArray proofKey, PasswordKeys keys);

    AuthApi &m_authApi;
    SessionStore &m_sessionStore;
    Preferences &m_preferences;
    NativeKeys m_keys;
    AfterSignIn m_afterSignIn;
};

} // namespace kiveta
