/*
 * Keeps a 32-byte key as base64 text in secure storage, under a name made from the slot and the
 * account. Reading goes through decodeKey, and both create and write go through writeKey, so the
 * length is checked in either direction.
 */
#include "app/crypto/secure_key_slot.h"

#include "app/bridge/core_functions.h"
#include "app/core/account_file_name.h"

namespace kiveta {

namespace {

QString base64Failure(QByteArray::Base64DecodingStatus status)
{
    switch (status) {
    case QByteArray::Base64DecodingStatus::IllegalCharacter:
        return QStringLiteral("недопустимый символ");
    case QByteArray::Base64DecodingStatus::IllegalPadding:
        return QStringLiteral("неверное дополнение");
    case QByteArray::Base64DecodingStatus::IllegalInputLength:
        return QStringLiteral("неверная длина");
    case QByteArray::Base64DecodingStatus::Ok:
        break;
    }
    return QStringLiteral("неизвестная ошибка");
}

// The messages name the fault only, never any part of the stored value.
QByteArray decodeKey(const QString &stored)
{
    // Without the abort flag Qt skips illegal characters, and a damaged entry could decode to
    // other bytes instead of being reported.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw StateKeyCorrupted(QStringLiteral("запись не декодируется из base64: ") +
                                base64Failure(decoded.decodingStatus));
    // Well-formed base64 can still hold the wrong amount: an entry of 16 bytes is refused here.
    if (decoded.decoded.size() != SecureKeySlot::kKeyBytes)
        throw StateKeyCorrupted(QStringLiteral("ожидалось %1 байт, в хранилище %2")
                                    .arg(SecureKeySlot::kKeyBytes)
                                    .arg(decoded.decoded.size()));
    return decoded.decoded;
}

// Takes everything by value, so the data lives in the coroutine and the slot may be destroyed
// while the write is pending. The length is checked before the storage is touched.
QCoro::Task<void> writeKey(SecureStorage storage, QString name, QByteArray key)
{
    if (key.size() != SecureKeySlot::kKeyBytes)
        throw InvalidArgument(QStringLiteral("key.length"), QString::number(key.size()),
                              QStringLiteral("ожидалось %1 байт").arg(SecureKeySlot::kKeyBytes));
    QString text = QString::fromLatin1(key.toBase64());
    co_await storage.write(std::move(name), std::move(text));
}

} // namespace

SecureKeySlot::SecureKeySlot(const QString &accountId, const QString &slotName,
                             SecureStorage storage)
    : m_storage(std::move(storage))
    , m_name(slotName + QStringLiteral("_key_v1_") + accountIdForFileName(accountId))
{}

QCoro::Task<std::optional<QByteArray>> SecureKeySlot::read() const
{
    QString name = m_name;
    const std::optional<QString> stored = co_await m_storage.read(std::move(name));
    if (!stored)
        co_return std::nullopt;
    co_return decodeKey(*stored);
}

QCoro::Task<QByteArray> SecureKeySlot::create() const
{
    // The members are copied before the first wait: the slot may be gone when the call resumes.
    SecureStorage storage = m_storage;
    QString name = m_name;
    QByteArray key = co_await newArchiveKey();
    // The copy goes to the storage and the original is returned, but only after the write
    // succeeded: a failed write throws, so no caller encrypts with a key that was never stored.
    QByteArray written = key;
    co_await writeKey(std::move(storage), std::move(name), std::move(written));
    co_return key;
}

QCoro::Task<void> SecureKeySlot::write(QByteArray key) const
{
    // Not a coroutine itself; the members are copied into writeKey's parameters before this
    // returns.
    return writeKey(m_storage, m_name, std::move(key));
}

QCoro::Task<void> SecureKeySlot::remove() const
{
    return m_storage.remove(m_name);
}

} // namespace kiveta
