/*
 * Gives the native core's functions typed C++ signatures. The wrappers are not coroutines
 * themselves: they move their arguments into callNative and return its task, which checks,
 * encodes, dispatches and later decodes the reply. The function id selects the signature and error
 * kind from the interface table, so a wrapper names only the id and the result type. Failures
 * reach the caller as exceptions when the task is awaited.
 */
#include "app/bridge/core_functions.h"

#include "app/bridge/core_call.h"

namespace kiveta {

using Fn = core_interface::FunctionId;

// Arguments are taken by value and moved on, so the task holds its own data and the caller's may
// go away while the reply is pending.
QCoro::Task<QString> archiveEntryName(QByteArray archiveKey, QString groupId, std::uint64_t seq)
{
    return callNative<Fn::ArchiveEntryName, QString>(std::move(archiveKey), std::move(groupId),
                                                     seq);
}

// Both paths have the same type, so the compile-time check of the signature cannot notice them
// being swapped. Keep their order when changing this.
QCoro::Task<void> decryptFile(QString encryptedPath, QString plainPath, QByteArray fileKey)
{
    return callNative<Fn::DecryptFile, void>(std::move(encryptedPath), std::move(plainPath),
                                             std::move(fileKey));
}

// The two sizes are both int64 and would also compile in the wrong order: the available bytes go
// before the total.
QCoro::Task<QByteArray> decryptFilePart(QString encryptedPath, QString plainPath,
                                        QByteArray fileKey, QByteArray resumePoint,
                                        std::int64_t availableBytes, std::int64_t totalBytes)
{
    return callNative<Fn::DecryptFilePart, QByteArray>(
        std::move(encryptedPath), std::move(plainPath), std::move(fileKey), std::move(resumePoint),
        availableBytes, totalBytes);
}

QCoro::Task<QByteArray> encryptFile(QString sourcePath, QString targetPath)
{
    return callNative<Fn::EncryptFile, QByteArray>(std::move(sourcePath), std::move(targetPath));
}

QCoro::Task<QByteArray> publicKeyOf(QByteArray secretKey)
{
    return callNative<Fn::PublicKeyOf, QByteArray>(std::move(secretKey));
}

// With no arguments the buffer is sent with length 0, and a void result means that the payload of
// a success reply is not read. The task still has to be awaited to learn of a failure.
QCoro::Task<void> initNativeCore()
{
    return callNative<Fn::InitNativeCore, void>();
}

QCoro::Task<bool> checkFile(QString path)
{
    return callNative<Fn::CheckFile, bool>(std::move(path));
}

QCoro::Task<QByteArray> newSecretKey()
{
    return callNative<Fn::NewSecretKey, QByteArray>();
}

QCoro::Task<QByteArray> newArchiveKey()
{
    return callNative<Fn::NewArchiveKey, QByteArray>();
}

QCoro::Task<KeyEnvelopeContents> openKeyEnvelope(QByteArray envelopeKey, QByteArray envelope)
{
    return callNative<Fn::OpenKeyEnvelope, KeyEnvelopeContents>(std::move(envelopeKey),
                                                                std::move(envelope));
}

QCoro::Task<QByteArray> openWithArchiveKey(QByteArray archiveKey, QByteArray sealed)
{
    return callNative<Fn::OpenWithArchiveKey, QByteArray>(std::move(archiveKey), std::move(sealed));
}

QCoro::Task<QByteArray> openLocalRecord(QByteArray key, QByteArray sealed)
{
    return callNative<Fn::OpenLocalRecord, QByteArray>(std::move(key), std::move(sealed));
}

// The four trailing numbers share one type and are sent in the order of the parameters: memory in
// KiB, iterations, parallelism, length.
QCoro::Task<PasswordKeys> deriveArgon2Keys(QString password, QByteArray salt,
                                           std::uint32_t memoryKiB, std::uint32_t iterations,
                                           std::uint32_t parallelism, std::uint32_t length)
{
    return callNative<Fn::DeriveArgon2Keys, PasswordKeys>(
        std::move(password), std::move(salt), memoryKiB, iterations, parallelism, length);
}

// The three keys are plain byte arrays, so nothing but their position tells the library which is
// which.
QCoro::Task<QByteArray> sealKeyEnvelope(QByteArray envelopeKey, QByteArray archiveKey,
                                        QByteArray identityKey)
{
    return callNative<Fn::SealKeyEnvelope, QByteArray>(
        std::move(envelopeKey), std::move(archiveKey), std::move(identityKey));
}

QCoro::Task<QByteArray> sealWithArchiveKey(QByteArray archiveKey, QByteArray plaintext)
{
    return callNative<Fn::SealWithArchiveKey, QByteArray>(std::move(archiveKey),
                                                          std::move(plaintext));
}

QCoro::Task<QByteArray> sealLocalRecord(QByteArray key, QByteArray plaintext)
{
    return callNative<Fn::SealLocalRecord, QByteArray>(std::move(key), std::move(plaintext));
}

QCoro::Task<QByteArray> signWithKey(QByteArray secretKey, QByteArray message)
{
    return callNative<Fn::SignWithKey, QByteArray>(std::move(secretKey), std::move(message));
}

// A reply with a count of 0 gives an empty list, which is an ordinary result and not a failure.
QCoro::Task<QStringList> takeNativePanics()
{
    return callNative<Fn::TakeNativePanics, QStringList>();
}

// The bool comes from a success reply. A failed call throws from the task instead of returning
// false, so callers must handle the two separately.
QCoro::Task<bool> verifySignature(QByteArray publicKey, QByteArray message, QByteArray signature)
{
    return callNative<Fn::VerifySignature, bool>(std::move(publicKey), std::move(message),
                                                 std::move(signature));
}

} // namespace kiveta
