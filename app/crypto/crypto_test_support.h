#pragma once
// One signed-in client of the test backend: its own preferences file, secure-storage service and
// authorised REST client.

#include "app/core/preferences.h"
#include "app/core/secure_storage.h"
#include "app/server/api_client.h"
#include "app/server/session_store.h"

#include <QDir>
#include <QUrl>

namespace kiveta::testing {

class SignedInClient
{
public:
    SignedInClient(const QUrl &baseUrl, const QDir &folder, Session session);
    ~SignedInClient();
    SignedInClient(const SignedInClient &) = delete;
    SignedInClient &operator=(const SignedInClient &) = delete;

    const QString &userId() const { return m_userId; }
    ApiClient &client() { return m_client; }

private:
    QString m_userId;
    SecureStorage m_storage;
    Preferences m_preferences;
    SessionStore m_store;
    ApiClient m_client;
};

// 32 random bytes, standing in for a public key where the server does not check one.
QByteArray randomKey();

} // namespace kiveta::testing
