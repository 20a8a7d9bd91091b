/*
 * Signs a user in or registers one, turning the password into keys on the device and storing the
 * resulting session. Both paths derive the keys, make a new proof key pair, post the public half
 * with the auth key, and leave the rest to finish. They differ in where the derivation parameters
 * come from: signIn fetches them from the server, registerAccount makes its own.
 */
#include "app/server/account_auth.h"

#include "app/core/preferences.h"

#include <QRandomGenerator>

namespace kiveta {

namespace {
bool withinBounds(const KdfParams &params, QByteArray &salt)
{
    // With this option a stray character makes decoding fail; by default Qt skips such characters
    // and decodes the rest.
    const auto decoded = QByteArray::fromBase64Encoding(params.salt.toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 16)
        return false;
    salt = *decoded;
    // The memory range, 65536 to 262144 KiB, is 64 to 256 MiB, both ends included.
    return params.length == 32 && params.memoryKiB >= 65536 && params.memoryKiB <= 262144 &&
           params.iterations >= 3 && params.iterations <= 10 && params.parallelism >= 1 &&
           params.parallelism <= 4;
}
} // namespace

KdfParams registrationParams()
{
    QByteArray salt(16, Qt::Uninitialized);
    // Four 32-bit values fill the 16 bytes exactly, the size withinBounds demands; change the salt
    // size and the count together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    return {QString::fromLatin1(salt.toBase64()), QStringLiteral("argon2id"), 65536, 3, 1, 32};
}

// The coroutine holds keys by reference, so the object must outlive the returned task; AccountAuth
// passes its own member.
QCoro::Task<PasswordKeys> derivePasswordKeys(const NativeKeys &keys, QString password, KdfParams params)
{
    if (params.algorithm != QStringLiteral("argon2id"))
        throw ApiException(QStringLiteral("Сервер просит незнакомый способ проверки пароля (") +
                           params.algorithm + QStringLiteral("). Обновите приложение."));
    QByteArray salt;
    if (!withinBounds(params, salt))
        throw ApiException(QStringLiteral("Сервер прислал небезопасные параметры проверки пароля. "
                                          "Вход остановлен, пароль никуда не отправлен."));
    co_return co_await keys.deriveArgon2Keys(std::move(password), salt, params.memoryKiB,
                                             params.iterations, params.parallelism, params.length);
}

QString normalizeUsername(const QString &text)
{
    // For "  @@ Travel_Anna" this gives "@@ travel_anna", and the loop then drops one @ at a time
    // along with any space behind it. A lone "@" ends as an empty string.
    QString name = text.trimmed().toLower();
    while (name.startsWith(QLatin1Char('@')))
        name = name.mid(1).trimmed();
    return name;
}

QCoro::Task<void> AccountAuth::finish(Session session, QByteArray proofKey, PasswordKeys keys)
{
    try {
        co_await m_preferences.remove(QStringLiteral("email_notice_hidden"));
    } catch (...) {
        // The sign-in stands; at worst the e-mail notice stays hidden.
    }
    // Built field by field so that the secret proof key goes into the store and no pending refresh
    // request is carried over.
    Session stored{session.accessToken, session.refreshToken, session.userId, proofKey, std::nullopt};
    co_await m_sessionStore.replaceSession(std::move(stored));
    // The hook runs last, and an exception from it reaches the caller although the session is
    // already stored.
    if (m_afterSignIn)
        co_await m_afterSignIn(std::move(keys));
}

QCoro::Task<PasswordKeys> AccountAuth::signIn(QString email, QString password)
{
    const KdfParams params = co_await m_authApi.fetchKdfParams(email);
    const PasswordKeys keys = co_await derivePasswordKeys(m_keys, std::move(password), params);
    const QByteArray proofKey = co_await m_keys.newSecretKey();
    const QByteArray publicKey = co_await m_keys.publicKeyOf(proofKey);
    nlohmann::ordered_json body = {{"email", email.toStdString()},
                                   {"authKey", keys.authKey.toBase64().toStdString()},
                                   {"proofKey", publicKey.toBase64().toStdString()}};
    Session session = co_await m_authApi.postForSession(QStringLiteral("/auth/login"), std::move(body));
    co_await finish(std::move(session), proofKey, keys);
    co_return keys;
}

QCoro::Task<PasswordKeys> AccountAuth::registerAccount(QString displayName, QString email,
                                                       QString password, QString username)
{
    const KdfParams params = registrationParams();
    const PasswordKeys keys = co_await derivePasswordKeys(m_keys, std::move(password), params);
    const QByteArray proofKey = co_await m_keys.newSecretKey();
    const QByteArray publicKey = co_await m_keys.publicKeyOf(proofKey);
    // Of the derivation parameters only the salt is sent, so the server is not told when the other
    // values in registrationParams change.
    nlohmann::ordered_json body = {{"email", email.toStdString()},
                                   {"authKey", keys.authKey.toBase64().toStdString()},
                                   {"kdfSalt", params.salt.toStdString()},
                                   {"displayName", displayName.toStdString()},
                                   {"username", username.toStdString()},
                                   {"proofKey", publicKey.toBase64().toStdString()}};
    Session session = co_await m_authApi.postForSession(QStringLiteral("/auth/register"), std::move(body));
    co_await finish(std::move(session), proofKey, keys);
    co_return keys;
}

} // namespace kiveta
