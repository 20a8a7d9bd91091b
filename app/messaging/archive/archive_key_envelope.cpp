/*
 * Moves the account's two secret keys between the server's sealed envelope and this device's
 * storage. Signing in fetches the envelope and ends in one of three ways: a new envelope is made,
 * the stored one is opened, or one without an identity key is completed. A password change
 * re-seals the same keys under the next password, and a reset by code replaces the session and
 * then goes through the sign-in path. In these flows the server has to accept new key material
 * before the store callback writes it locally, so a refused request leaves the slots as they were.
 */
#include "app/messaging/archive/archive_key_envelope.h"

#include "app/bridge/core_functions.h"
#include "app/core/preferences.h"
#include "app/crypto/secure_key_slot.h"
#include "app/server/api_failure.h"

namespace kiveta {

namespace {

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Qt's default decoding skips characters outside the alphabet instead of failing, so damaged text
// is not reported here; it can only show up when the resulting bytes are opened.
QByteArray fromBase64(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1());
}

// A missing key and a JSON null both give nullopt, while an empty string stays a value. A value of
// another type makes get<std::string>() throw, which fails the whole read.
std::optional<QString> optionalText(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QCoro::Task<StoredEnvelope> EnvelopeApi::get()
{
    HttpRequest request;
    request.path = QStringLiteral("/auth/envelope");
    std::function<StoredEnvelope(const nlohmann::json &)> reader = [](const nlohmann::json &json) {
        return StoredEnvelope{optionalText(json, "envelope"), optionalText(json, "identityPublicKey")};
    };
    co_return co_await requestJson<StoredEnvelope>(m_client.sendAuthorised(std::move(request)),
                                                   std::move(reader));
}

QCoro::Task<void> EnvelopeApi::put(QString envelope, QString identityPublicKey)
{
    nlohmann::ordered_json body = {{"envelope", envelope.toStdString()},
                                   {"identityPublicKey", identityPublicKey.toStdString()}};
    HttpRequest request = jsonRequest("PUT", QStringLiteral("/auth/envelope"), std::move(body));
    co_await requestIgnoringBody(m_client.sendAuthorised(std::move(request)));
}

// Works as a compare-and-swap: the server gets both the new envelope and the one the caller last
// saw, so two devices completing the same envelope cannot silently overwrite each other.
QCoro::Task<void> EnvelopeApi::rewrap(QString envelope, QString expectedEnvelope,
                                      QString identityPublicKey, QString currentAuthKey)
{
    nlohmann::ordered_json body = {{"envelope", envelope.toStdString()},
                                   {"expectedEnvelope", expectedEnvelope.toStdString()},
                                   {"identityPublicKey", identityPublicKey.toStdString()},
                                   {"currentAuthKey", currentAuthKey.toStdString()}};
    HttpRequest request = jsonRequest("POST", QStringLiteral("/auth/envelope/rewrap"), std::move(body));
    co_await requestIgnoringBody(m_client.sendAuthorised(std::move(request)));
}

// The slots are written one after the other. If the second write throws, the archive key is
// already stored and the exception goes to the caller.
StoreArchiveKeys archiveKeySlots()
{
    return [](QString accountId, QByteArray archiveKey, QByteArray identityKey) -> QCoro::Task<void> {
        co_await SecureKeySlot(accountId, QStringLiteral("archive_master")).write(archiveKey);
        co_await SecureKeySlot(accountId, QStringLiteral("account_identity")).write(identityKey);
    };
}

// The client, auth API, session store and preferences are kept by reference and have to outlive
// this object and its running tasks; the key functions and the store callback are owned.
ArchiveKeyEnvelope::ArchiveKeyEnvelope(ApiClient &client, AuthApi &authApi, SessionStore &sessionStore,
                                       Preferences &preferences, NativeKeys keys, StoreArchiveKeys store)
    : m_api(client)
    , m_client(client)
    , m_authApi(authApi)
    , m_sessionStore(sessionStore)
    , m_preferences(preferences)
    , m_keys(std::move(keys))
    , m_store(std::move(store))
{
}

QCoro::Task<void> ArchiveKeyEnvelope::openArchiveKeyEnvelope(PasswordKeys keys)
{
    const auto &session = m_sessionStore.current();
    if (!session)
        co_return;
    // Copied before the first suspension, so the keys are filed under the account that was signed
    // in at the start even if the session changes while the requests run.
    const QString account = session->userId;
    std::exception_ptr failure;
    try {
        co_await openOrCreate(account, std::move(keys));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Rethrown only to sort the failure by type. A server answer such as 500 is recorded with its
    // number as optional, an ApiException without a status is dropped silently, and anything else,
    // including a failed local write, is recorded under decrypt.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        if (error.status)
            m_diagnostics.reportError(QStringLiteral("конверт с ключом архива: сервер ответил ") +
                                          QString::number(*error.status),
                                      CrashSource::optional);
    } catch (...) {
        m_diagnostics.reportError(QStringLiteral("конверт с ключом архива не открылся"), CrashSource::decrypt);
    }
}

QCoro::Task<void> ArchiveKeyEnvelope::openOrCreate(QString account, PasswordKeys keys)
{
    const StoredEnvelope stored = co_await m_api.get();
    // No envelope on the server: both keys are made here and sealed under the password's envelope
    // key.
    if (!stored.envelope) {
        const QByteArray archiveKey = co_await newArchiveKey();
        const QByteArray identityKey = co_await m_keys.newSecretKey();
        const QByteArray envelope = co_await sealKeyEnvelope(keys.envelopeKey, archiveKey, identityKey);
        const QByteArray identityPublic = co_await m_keys.publicKeyOf(identityKey);
        // The upload comes before the local write. If it throws, no slot is touched, and this
        // device does not start using keys that other devices could never fetch.
        co_await m_api.put(base64(envelope), base64(identityPublic));
        co_await m_store(account, archiveKey, identityKey);
        co_return;
    }
    // An envelope sealed under another key makes this throw, which ends the flow before anything
    // is written on the server or in the slots.
    const KeyEnvelopeContents contents = co_await openKeyEnvelope(keys.envelopeKey, fromBase64(*stored.envelope));
    if (contents.identityKey) {
        co_await m_store(account, contents.archiveKey, *contents.identityKey);
        co_return;
    }
    // The envelope predates identity keys: complete it, unless another device did so first.
    QByteArray identityKey = co_await m_keys.newSecretKey();
    // The archive key is carried over unchanged, so entries already sealed with it stay readable;
    // only the identity key is new.
    const QByteArray envelope = co_await sealKeyEnvelope(keys.envelopeKey, contents.archiveKey, identityKey);
    const QByteArray identityPublic = co_await m_keys.publicKeyOf(identityKey);
    bool lostRace = false;
    try {
        // The expected envelope is the stored text exactly as received, not a re-encoding of the
        // decoded bytes, so the comparison cannot fail over formatting.
        co_await m_api.rewrap(base64(envelope), *stored.envelope, base64(identityPublic), base64(keys.authKey));
    } catch (const ApiException &error) {
        // An error without a status also compares unequal to 409 and is rethrown; only a real
        // conflict goes on to the second fetch.
        if (error.status != 409)
            throw;
        lostRace = true;
    }
    // C++ does not allow co_await inside a catch handler, so the flag carries the conflict out to
    // where the envelope can be fetched again.
    if (lostRace) {
        const StoredEnvelope again = co_await m_api.get();
        if (!again.envelope)
            co_return;
        const KeyEnvelopeContents theirs = co_await openKeyEnvelope(keys.envelopeKey, fromBase64(*again.envelope));
        if (!theirs.identityKey)
            co_return;
        // The other device's identity key replaces the one made above, which the server never
        // accepted; otherwise two devices of one account would hold different identities.
        identityKey = *theirs.identityKey;
    }
    co_await m_store(account, contents.archiveKey, identityKey);
}

// Derives keys from both passwords with the same fetched parameters, re-seals the envelope
// locally, and sends the new auth key and the new envelope in one request, so neither is changed
// on its own. An exception before that request leaves server and device untouched.
QCoro::Task<void> ArchiveKeyEnvelope::changePassword(QString current, bool force, QString email, QString next)
{
    const KdfParams params = co_await m_authApi.fetchKdfParams(email);
    const PasswordKeys cur = co_await derivePasswordKeys(m_keys, current, params);
    const PasswordKeys nxt = co_await derivePasswordKeys(m_keys, next, params);

    // madeKey is set only if the opened envelope had no identity key and one was made here; it
    // decides whether a public key goes into the request.
    struct Resealed
    {
        QByteArray archiveKey;
        QByteArray identityKey;
        std::optional<QByteArray> madeKey;
        QByteArray envelope;
    };
    // Stays empty when the server has no envelope, or when a forced change could not open it. The
    // request then carries no envelope, and the slots are not written at the end.
    std::optional<Resealed> resealed;
    const StoredEnvelope stored = co_await m_api.get();
    if (stored.envelope) {
        std::optional<KeyEnvelopeContents> contents;
        try {
            contents = co_await openKeyEnvelope(cur.envelopeKey, fromBase64(*stored.envelope));
        } catch (const CoreEnumError<PasswordKeyError> &) {
            // Not opened with this key: handled as no contents below.
        }
        if (!contents && !force)
            throw ArchiveEnvelopeLocked();
        if (contents) {
            Resealed result;
            result.archiveKey = contents->archiveKey;
            if (contents->identityKey) {
                result.identityKey = *contents->identityKey;
            } else {
                result.identityKey = co_await m_keys.newSecretKey();
                result.madeKey = result.identityKey;
            }
            result.envelope = co_await sealKeyEnvelope(nxt.envelopeKey, result.archiveKey, result.identityKey);
            resealed = std::move(result);
        }
    }
    const QByteArray proofKey = co_await m_keys.newSecretKey();
    const QByteArray proofPublic = co_await m_keys.publicKeyOf(proofKey);
    nlohmann::ordered_json body = {{"proofKey", base64(proofPublic).toStdString()},
                                   {"authKey", base64(nxt.authKey).toStdString()},
                                   {"currentAuthKey", base64(cur.authKey).toStdString()}};
    if (resealed) {
        body["envelope"] = base64(resealed->envelope).toStdString();
        if (resealed->madeKey) {
            const QByteArray madePublic = co_await m_keys.publicKeyOf(*resealed->madeKey);
            body["identityPublicKey"] = base64(madePublic).toStdString();
        }
    }
    const Session session = co_await m_authApi.postForSession(QStringLiteral("/auth/password/change"), std::move(body));
    // Only the public half of the proof key was sent. The secret half is attached here, before the
    // session is stored, because the server's answer cannot contain it.
    Session stored2 = session.withProofKey(proofKey, std::nullopt);
    co_await m_sessionStore.replaceSession(stored2);
    if (resealed)
        co_await m_store(session.userId, resealed->archiveKey, resealed->identityKey);
}

// Needs no session and no old password. A refused code throws at the request, before the
// preferences or the stored session are changed.
QCoro::Task<void> ArchiveKeyEnvelope::resetPasswordWithCode(QString code, QString email, QString next)
{
    const KdfParams params = co_await m_authApi.fetchKdfParams(email);
    const PasswordKeys keys = co_await derivePasswordKeys(m_keys, next, params);
    const QByteArray proofKey = co_await m_keys.newSecretKey();
    const QByteArray proofPublic = co_await m_keys.publicKeyOf(proofKey);
    nlohmann::ordered_json body = {{"email", email.toStdString()},
                                   {"code", code.toStdString()},
                                   {"authKey", base64(keys.authKey).toStdString()},
                                   {"proofKey", base64(proofPublic).toStdString()}};
    const Session session = co_await m_authApi.postForSession(QStringLiteral("/auth/password/reset"), std::move(body));
    try {
        co_await m_preferences.remove(QStringLiteral("email_notice_hidden"));
    } catch (...) {
        // The reset stands; at worst the e-mail notice stays hidden.
    }
    Session withKey = session.withProofKey(proofKey, std::nullopt);
    co_await m_sessionStore.replaceSession(withKey);
    // Must follow replaceSession, because it takes the account from the current session and sends
    // authorised requests. Its failures are recorded rather than thrown, so the reset still counts
    // as done.
    co_await openArchiveKeyEnvelope(keys);
}

// Sent without authorisation, since whoever forgot the password may have no session.
QCoro::Task<void> ArchiveKeyEnvelope::requestResetCode(QString email)
{
    nlohmann::ordered_json body = {{"email", email.toStdString()}};
    HttpRequest request = jsonRequest("POST", QStringLiteral("/auth/password/forgot"), std::move(body));
    co_await requestIgnoringBody(m_client.sendPlain(std::move(request)));
}

} // namespace kiveta
