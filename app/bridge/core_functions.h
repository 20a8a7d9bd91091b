#pragma once
// The native functions that take no handle: keys, sealing and opening, the archive, attachment
// files, signatures, argon2id, the library's start and its recorded panics. Parameters are in
// wire order (keys before data, the public key before the message).

#include "app/bridge/core_errors.h"
#include "app/bridge/core_records.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace kiveta {

// The server archive's name for a message: the same key, chat and seq always give the same name.
QCoro::Task<QString> archiveEntryName(QByteArray archiveKey, QString groupId, std::uint64_t seq);
QCoro::Task<void> decryptFile(QString encryptedPath, QString plainPath, QByteArray fileKey);
// Decrypts the whole chunks among the first `availableBytes` of an encrypted file of
// `totalBytes` that is still arriving, from `resumePoint` (empty at the start); returns the next
// resume point, or empty bytes once the plain file is complete and in place.
QCoro::Task<QByteArray> decryptFilePart(QString encryptedPath, QString plainPath,
                                        QByteArray fileKey, QByteArray resumePoint,
                                        std::int64_t availableBytes, std::int64_t totalBytes);
// Writes the encrypted copy and returns the new file key.
QCoro::Task<QByteArray> encryptFile(QString sourcePath, QString targetPath);
QCoro::Task<QByteArray> publicKeyOf(QByteArray secretKey);
QCoro::Task<void> initNativeCore();
QCoro::Task<bool> checkFile(QString path);
QCoro::Task<QByteArray> newSecretKey();
// 32 bytes from the library's secure random generator.
QCoro::Task<QByteArray> newArchiveKey();
QCoro::Task<KeyEnvelopeContents> openKeyEnvelope(QByteArray envelopeKey, QByteArray envelope);
QCoro::Task<QByteArray> openWithArchiveKey(QByteArray archiveKey, QByteArray sealed);
QCoro::Task<QByteArray> openLocalRecord(QByteArray key, QByteArray sealed);
QCoro::Task<PasswordKeys> deriveArgon2Keys(QString password, QByteArray salt,
                                           std::uint32_t memoryKiB, std::uint32_t iterations,
                                           std::uint32_t parallelism, std::uint32_t length);
// An empty identity key seals an envelope without one.
QCoro::Task<QByteArray> sealKeyEnvelope(QByteArray envelopeKey, QByteArray archiveKey,
                                        QByteArray identityKey);
QCoro::Task<QByteArray> sealWithArchiveKey(QByteArray archiveKey, QByteArray plaintext);
QCoro::Task<QByteArray> sealLocalRecord(QByteArray key, QByteArray plaintext);
QCoro::Task<QByteArray> signWithKey(QByteArray secretKey, QByteArray message);
// The panic texts the library recorded since the last call, oldest first.
QCoro::Task<QStringList> takeNativePanics();
// True only for a valid signature of the message by the key.
QCoro::Task<bool> verifySignature(QByteArray publicKey, QByteArray message, QByteArray signature);

} // namespace kiveta
