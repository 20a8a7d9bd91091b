/*
 * Makes the session calls to the server and renews a session's tokens with a signed request.
 * Replies are decoded through requestJson, so a missing or mistyped field surfaces as its
 * unexpected-format error. A refresh keeps a fixed order: settle the key and request id, store
 * them, sign, post, store the new tokens. Its writes are tied to the store generation read at the
 * start, and a refused write ends it with SessionGone.
 */
#include "app/server/auth_api.h"

#include "app/server/api_failure.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace kiveta {

namespace {
// Part of the signed bytes, so any change to it changes every proof. The assertion counts the
// characters without the closing null.
constexpr char kRefreshDomainTag[] = "kiveta-refresh-v1:";
static_assert(sizeof(kRefreshDomainTag) - 1 == 18);

QString requiredText(const nlohmann::json &json, const char *key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

// A missing key throws from at(), and a value of another type throws FormatException; requestJson
// reports both the same way.
qint64 requiredInteger(const nlohmann::json &json, const char *key)
{
    const auto &value = json.at(key);
    // 65536.0 is a real, not the integer the parameters must be.
    if (!value.is_number_integer())
        throw FormatException(QStringLiteral("expected an integer"));
    return value.get<qint64>();
}
} // namespace

QCoro::Task<Session> AuthApi::postForSession(QString path, nlohmann::ordered_json body)
{
    HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = std::move(body);
    // requestJson hands over a plain json value while decodeSession is given an ordered_json,
    // hence the converted copy.
    std::function<Session(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return decodeSession(nlohmann::ordered_json(json));
    };
    co_return co_await requestJson<Session>(m_client.sendPlain(std::move(request)), std::move(reader));
}

QCoro::Task<KdfParams> AuthApi::fetchKdfParams(QString email)
{
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/kdf-params");
    request.body = nlohmann::ordered_json{{"email", email.toStdString()}};
    std::function<KdfParams(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        KdfParams params;
        params.salt = requiredText(json, "salt");
        params.algorithm = requiredText(json, "algorithm");
        params.memoryKiB = requiredInteger(json, "memoryKiB");
        params.iterations = requiredInteger(json, "iterations");
        params.parallelism = requiredInteger(json, "parallelism");
        params.length = requiredInteger(json, "length");
        return params;
    };
    co_return co_await requestJson<KdfParams>(m_client.sendPlain(std::move(request)), std::move(reader));
}

// The hash is signed in place of the token itself. With an id from newRefreshRequestId the message
// is 18 + 64 + 1 + 32 = 115 bytes.
QByteArray refreshProofMessage(const QString &refreshToken, const QString &requestId)
{
    return QByteArray(kRefreshDomainTag) +
           QCryptographicHash::hash(refreshToken.toUtf8(), QCryptographicHash::Sha256).toHex() +
           ':' + requestId.toUtf8();
}

QString newRefreshRequestId()
{
    // The 16 bytes are filled as four 32-bit words and become 32 hex characters.
    QByteArray bytes(16, Qt::Uninitialized);
    // The system generator reads the kernel's cryptographic random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

QCoro::Task<Session> TokenRefresher::refresh(Session session)
{
    // Read before the first co_await, so a generation change during any later wait makes the
    // writes below fail instead of overwriting a newer state.
    const qint64 generation = m_sessionStore.generation();
    QByteArray key;
    if (session.proofKey)
        key = *session.proofKey;
    else
        key = co_await m_keys.newSecretKey();
    const QString id = session.refreshRequest ? *session.refreshRequest : newRefreshRequestId();
    // Skipped when both values are already stored, which is the case when an earlier attempt got
    // no answer. After a successful refresh the key is kept but the id is gone, so a new id is
    // stored here.
    if (!session.proofKey || !session.refreshRequest) {
        Session pending = session.withProofKey(key, id);
        if (!co_await m_sessionStore.writeIfCurrent(generation, std::move(pending)))
            throw SessionGone();
    }
    const QByteArray proof = co_await m_keys.signWithKey(key, refreshProofMessage(session.refreshToken, id));
    const QByteArray publicKey = co_await m_keys.publicKeyOf(key);
    nlohmann::ordered_json body = {{"refreshToken", session.refreshToken.toStdString()},
                                   {"requestId", id.toStdString()},
                                   {"proof", proof.toBase64().toStdString()},
                                   {"proofKey", publicKey.toBase64().toStdString()}};
    const Session reply = co_await m_authApi.postForSession(QStringLiteral("/auth/refresh"), std::move(body));
    // The empty last field clears the request id, so the next refresh makes a new one; the proof
    // key carries over.
    Session next{reply.accessToken, reply.refreshToken, reply.userId, key, std::nullopt};
    // If the session was replaced during the request, the new tokens are not stored and the caller
    // gets SessionGone instead of them.
    if (!co_await m_sessionStore.writeIfCurrent(generation, next))
        throw SessionGone();
    co_return next;
}

} // namespace kiveta
