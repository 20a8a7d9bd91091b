#pragma once
// The account's archive key and identity key, kept by the server in one envelope sealed under a
// key derived from the password: fetched, created, completed and opened after every sign-in,
// re-sealed on a password change, and started anew after a reset by e-mail code.

#include "app/bridge/core_records.h"
#include "app/core/crash_log.h"
#include "app/server/account_auth.h"
#include "app/server/api_client.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kiveta {

struct StoredEnvelope
{
    std::optional<QString> envelope;
    std::optional<QString> identityPublicKey;
};

class EnvelopeApi
{
public:
    explicit EnvelopeApi(ApiClient &client)
        : m_client(client)
    {
    }
    QCoro::Task<StoredEnvelope> get();
    QCoro::Task<void> put(QString envelope, QString identityPublicKey);
    // 409 when `expectedEnvelope` is no longer the stored one.
    QCoro::Task<void> rewrap(QString envelope, QString expectedEnvelope, QString identityPublicKey,
                             QString currentAuthKey);

private:
    ApiClient &m_client;
};

// Keeps the two account keys on this device (in memory and in their secure-storage slots).
using StoreArchiveKeys =
    std::function<QCoro::Task<void>(QString accountId, QByteArray archiveKey, QByteArray identityKey)>;
// The slots "archive_master" and "account_identity" of the account.
StoreArchiveKeys archiveKeySlots();

class ArchiveKeyEnvelope
{
public:
    ArchiveKeyEnvelope(ApiClient &client, AuthApi &authApi, SessionStore &sessionStore,
                       Preferences &preferences, NativeKeys keys, StoreArchiveKeys store);

    // Never throws: refusals and envelopes that do not open are recorded.
    QCoro::Task<void> openArchiveKeyEnvelope(PasswordKeys keys);
    // Throws ArchiveEnvelopeLocked when the current password does not open the envelope and
    // `force` is off; with `force` the archive starts anew.
    QCoro::Task<void> changePassword(QString current, bool force, QString email, QString next);
    QCoro::Task<void> resetPasswordWithCode(QString code, QString email, QString next);
    QCoro::Task<void> requestResetCode(QString email);

private:
    QCoro::Task<void> openOrCreate(QString account, PasswordKeys keys);

    EnvelopeApi m_api;
    ApiClient &m_client;
    AuthApi &m_authApi;
    SessionStore &m_sessionStore;
    Preferences &m_preferences;
    NativeKeys m_keys;
    StoreArchiveKeys m_store;
    CrashLog m_diagnostics;
};

} // namespace kiveta
