// Native functions of keys, sealing, archive entries, attachment files, signatures, argon2id
// and panics.
#include "api/function_table.h"
#include "archive/archive_crypto.h"
#include "base/panic_log.h"
#include "crypto/file_cipher.h"
#include "crypto/password_keys.h"
#include "crypto/sealer.h"
#include "crypto/signer.h"

#include <sodium.h>

#include <filesystem>

namespace kiveta::core {

namespace {

using F = iface::FunctionId;

// Seals straight into the reply, so a large record is not copied on the way.
bool sealInto(Call &call, ByteView key, std::string_view label, ByteView plaintext)
{
    // Checked before the reply is touched. This is the one case that returns false, so callers can
    // report it as a bad key.
    if (key.size() != Sealer::kKeyBytes)
        return false;
    // Sealing adds exactly kOverhead bytes, so the space reserved here is filled completely.
    std::uint8_t *out = call.result().writeBytesInPlace(plaintext.size() + Sealer::kOverhead);
    Sealer::sealInto(out, key, Sealer::label(label), plaintext);
    return true;
}

// Opens straight into the reply. False stands for a wrong key length, a record that is too short
// or one that does not open, so callers that must tell these apart check the key first.
bool openInto(Call &call, ByteView key, std::string_view label, ByteView sealed)
{
    // The length check also keeps the subtraction below from wrapping around. A record of exactly
    // kOverhead bytes passes and opens to an empty plaintext.
    if (key.size() != Sealer::kKeyBytes || sealed.size() < Sealer::kOverhead)
        return false;
    std::uint8_t *out = call.result().writeBytesInPlace(sealed.size() - Sealer::kOverhead);
    // By now the reply has already grown, so on false a caller has to throw rather than go on to
    // reply.
    return Sealer::openInto(out, key, Sealer::label(label), sealed);
}

void sealLocalRecord(Call &call)
{
    auto [key, plaintext] = call.arguments<ByteView, ByteView>();
    if (!sealInto(call, key, Sealer::kLocalRecord, plaintext))
        throw failure(iface::LocalRecordError::BadKey);
}

void openLocalRecord(Call &call)
{
    auto [key, sealed] = call.arguments<ByteView, ByteView>();
    // Without this check a key of the wrong length would be reported as BadRecord, since openInto
    // gives the same false for both.
    if (key.size() != Sealer::kKeyBytes)
        throw failure(iface::LocalRecordError::BadKey);
    if (!openInto(call, key, Sealer::kLocalRecord, sealed))
        throw failure(iface::LocalRecordError::BadRecord);
}

// Works as sealLocalRecord does, under the archive label and with the archive's own errors.
void sealWithArchiveKey(Call &call)
{
    auto [key, plaintext] = call.arguments<ByteView, ByteView>();
    if (!sealInto(call, key, Sealer::kArchiveEntry, plaintext))
        throw failure(iface::ArchiveError::BadKey);
}

void openWithArchiveKey(Call &call)
{
    auto [key, sealed] = call.arguments<ByteView, ByteView>();
    if (key.size() != Sealer::kKeyBytes)
        throw failure(iface::ArchiveError::BadKey);
    // The key's length is already settled, so a failure here is put down to the entry.
    if (!openInto(call, key, Sealer::kArchiveEntry, sealed))
        throw failure(iface::ArchiveError::BadEntry);
}

void archiveEntryName(Call &call)
{
    auto [key, groupId, seq] = call.arguments<ByteView, std::string, std::uint64_t>();
    std::optional<std::string> name = ArchiveCrypto::entryName(key, groupId, seq);
    if (!name)
        throw failure(iface::ArchiveError::BadKey);
    call.reply(*name);
}

void sealKeyEnvelope(Call &call)
{
    auto [envelopeKey, archiveKey, identityKey] = call.arguments<ByteView, ByteView, ByteView>();
    // An empty result does not say which of the three inputs was refused, so they share one error.
    std::optional<Bytes> envelope =
        ArchiveCrypto::sealEnvelope(envelopeKey, archiveKey, identityKey);
    if (!envelope)
        throw failure(iface::PasswordKeyError::BadParams);
    call.reply(*envelope);
}

void openKeyEnvelope(Call &call)
{
    auto [envelopeKey, envelope] = call.arguments<ByteView, ByteView>();
    // Separates a key of the wrong length from an envelope that does not open, which is reported
    // as BadEnvelope below.
    if (envelopeKey.size() != Sealer::kKeyBytes)
        throw failure(iface::PasswordKeyError::BadParams);
    std::optional<KeyEnvelopeContents> contents =
        ArchiveCrypto::openEnvelope(envelopeKey, envelope);
    if (!contents)
        throw failure(iface::PasswordKeyError::BadEnvelope);
    call.reply(*contents);
    // Wiping comes after the reply is encoded; done earlier, the host would receive zeros.
    // sodium_memzero is used because a plain memset of memory about to be freed may be optimised
    // away.
    sodium_memzero(contents->archiveKey.data(), contents->archiveKey.size());
    // An envelope may hold no identity key.
    if (contents->identityKey)
        sodium_memzero(contents->identityKey->data(), contents->identityKey->size());
}

void deriveArgon2Keys(Call &call)
{
    auto [password, salt, memoryKiB, iterations, parallelism, length] =
        call.arguments<ByteView, ByteView, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t>();
    // The password arrives as raw bytes, so its encoding is checked here before it is viewed as
    // text.
    if (!isValidUtf8(password))
        throw failure(iface::PasswordKeyError::BadParams);
    // The view avoids another copy of the password in this function. The four numbers are passed
    // by position and share one type, so swapping two would still compile.
    auto result = PasswordKeyDeriver::derive(
        std::string_view(reinterpret_cast<const char *>(password.data()), password.size()), salt,
        {memoryKiB, iterations, parallelism, length});
    // Null when the derivation succeeded. Any failure other than BadParams is reported as Hashing.
    if (auto *failed = std::get_if<PasswordKeyDeriver::Failure>(&result)) {
        throw failure(*failed == PasswordKeyDeriver::Failure::BadParams
                          ? iface::PasswordKeyError::BadParams
                          : iface::PasswordKeyError::Hashing);
    }
    // A reference, so the wipes below clear the derived keys themselves and not a copy.
    auto &keys = std::get<PasswordKeys>(result);
    call.reply(keys);
    sodium_memzero(keys.authKey.data(), keys.authKey.size());
    sodium_memzero(keys.envelopeKey.data(), keys.envelopeKey.size());
}

void newSecretKey(Call &call)
{
    // With no types listed this still checks that the arguments end here, so stray bytes are
    // refused.
    call.arguments<>();
    Bytes key = Signer::newSecretKey();
    call.reply(key);
    sodium_memzero(key.data(), key.size());
}

void newArchiveKey(Call &call)
{
    call.arguments<>();
    Bytes key = ArchiveCrypto::newArchiveKey();
    call.reply(key);
    sodium_memzero(key.data(), key.size());
}

void publicKeyOf(Call &call)
{
    auto [secretKey] = call.arguments<ByteView>();
    std::optional<Bytes> publicKey = Signer::publicKeyOf(secretKey);
    if (!publicKey)
        throw failure(iface::IdentityError::BadKey);
    call.reply(*publicKey);
}

void signWithKey(Call &call)
{
    auto [secretKey, message] = call.arguments<ByteView, ByteView>();
    std::optional<Bytes> signature = Signer::sign(secretKey, message);
    if (!signature)
        throw failure(iface::IdentityError::BadKey);
    call.reply(*signature);
}

void verifySignature(Call &call)
{
    auto [publicKey, message, signature] = call.arguments<ByteView, ByteView, ByteView>();
    // The outcome is the reply itself; no error is thrown here for a signature that does not
    // match.
    call.reply(Signer::verify(publicKey, message, signature));
}

void encryptFile(Call &call)
{
    auto [source, target] = call.arguments<std::string, std::string>();
    // The key goes back to the host, which has to hand it to decryptFile later; the copy here is
    // wiped.
    Bytes key = FileCipher::encrypt(source, target);
    call.reply(key);
    sodium_memzero(key.data(), key.size());
}

void decryptFile(Call &call)
{
    auto [source, target, key] = call.arguments<std::string, std::string, ByteView>();
    // Nothing is written to the reply, so success is an empty result.
    FileCipher::decrypt(source, target, key);
}

void decryptFilePart(Call &call)
{
    auto [source, target, key, resume, available, total] =
        call.arguments<std::string, std::string, ByteView, ByteView, std::int64_t, std::int64_t>();
    // No progress is kept in this function between calls: what decryptPart returns goes to the
    // host, and the local copy is wiped like a key.
    Bytes next = FileCipher::decryptPart(source, target, key, resume, available, total);
    call.reply(next);
    sodium_memzero(next.data(), next.size());
}

void checkFile(Call &call)
{
    auto [path] = call.arguments<std::string>();
    std::error_code ignored;
    // With the error_code overload, a path that cannot be examined answers false instead of
    // throwing.
    call.reply(std::filesystem::exists(path, ignored));
}

void initNativeCore(Call &call)
{
    call.arguments<>();
    // Returns 1 when the library is already initialised, so calling this again is harmless; only a
    // negative value is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

void takeNativePanics(Call &call)
{
    call.arguments<>();
    call.reply(PanicLog::instance().take());
}

} // namespace

// The handlers above are local to this file, so a line here is what makes each one reachable. A
// new handler needs its own function id and its own line.
void addCryptoFunctions(FunctionTable &table)
{
    table.add(F::ArchiveEntryName, archiveEntryName);
    table.add(F::DecryptFile, decryptFile);
    table.add(F::DecryptFilePart, decryptFilePart);
    table.add(F::EncryptFile, encryptFile);
    table.add(F::PublicKeyOf, publicKeyOf);
    table.add(F::InitNativeCore, initNativeCore);
    table.add(F::CheckFile, checkFile);
    table.add(F::NewSecretKey, newSecretKey);
    table.add(F::NewArchiveKey, newArchiveKey);
    table.add(F::OpenKeyEnvelope, openKeyEnvelope);
    table.add(F::OpenWithArchiveKey, openWithArchiveKey);
    table.add(F::OpenLocalRecord, openLocalRecord);
    table.add(F::DeriveArgon2Keys, deriveArgon2Keys);
    table.add(F::SealKeyEnvelope, sealKeyEnvelope);
    table.add(F::SealWithArchiveKey, sealWithArchiveKey);
    table.add(F::SealLocalRecord, sealLocalRecord);
    table.add(F::SignWithKey, signWithKey);
    table.add(F::TakeNativePanics, takeNativePanics);
    table.add(F::VerifySignature, verifySignature);
}

} // namespace kiveta::core
