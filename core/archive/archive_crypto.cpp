/*
 * Derives archive entry names and seals or opens the envelope that carries the keys. A name is a
 * hash keyed with the archive key, so whoever holds the key can compute it again and no table of
 * names is needed. sealEnvelope and openEnvelope share one label and one field order, and wrong
 * key lengths come back as nullopt.
 */
#include "archive/archive_crypto.h"

#include "crypto/sealer.h"
#include "crypto/secret_bytes.h"

#include <sodium.h>

namespace kiveta::core {

namespace {

constexpr std::string_view kNameLabel = "kiveta.archive-name.v1";

} // namespace

Bytes ArchiveCrypto::newArchiveKey()
{
    Bytes key(kKeyBytes);
    randombytes_buf(key.data(), key.size());
    return key;
}

std::optional<std::string> ArchiveCrypto::entryName(ByteView archiveKey, const std::string &groupId,
                                                    std::uint64_t seq)
{
    if (archiveKey.size() != kKeyBytes)
        return std::nullopt;
    WireWriter input;
    // Label, group and seq all enter the hash, so changing their order or encoding changes the
    // names of entries already stored.
    input.writeBytes(Sealer::label(kNameLabel));
    input.writeText(groupId);
    input.writeUint64(seq);
    std::uint8_t digest[32];
    crypto_generichash(digest, sizeof digest, input.bytes().data(), input.bytes().size(),
                       archiveKey.data(), archiveKey.size());
    // The 32 digest bytes become 64 hex digits, and sodium_bin2hex adds a terminating zero: 65 in
    // all.
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex);
}

std::optional<Bytes> ArchiveCrypto::sealEnvelope(ByteView envelopeKey, ByteView archiveKey,
                                                 ByteView identityKey)
{
    if (envelopeKey.size() != Sealer::kKeyBytes || archiveKey.size() != kKeyBytes ||
        (!identityKey.empty() && identityKey.size() != kIdentityKeyBytes))
        return std::nullopt;
    WireWriter contents;
    contents.writeBytes(archiveKey);
    // Written before the optional key, so that a decoder knows whether one follows.
    contents.writeBool(!identityKey.empty());
    if (!identityKey.empty())
        contents.writeBytes(identityKey);
    Bytes sealed = Sealer::seal(envelopeKey, Sealer::label(Sealer::kKeyEnvelope), contents.bytes());
    // The plain contents hold the raw keys, so they are wiped as soon as the sealed form exists.
    sodium_memzero(contents.bytes().data(), contents.bytes().size());
    return sealed;
}

std::optional<KeyEnvelopeContents> ArchiveCrypto::openEnvelope(ByteView envelopeKey,
                                                               ByteView envelope)
{
    std::optional<Bytes> plain =
        Sealer::open(envelopeKey, Sealer::label(Sealer::kKeyEnvelope), envelope);
    if (!plain)
        return std::nullopt;
    // Must be made before plain is wiped, or the decoder would read zeros.
    SecretBytes held(*plain);
    sodium_memzero(plain->data(), plain->size());
    try {
        auto contents = decodeFromBytes<KeyEnvelopeContents>(held.view());
        // Callers can rely on 32 bytes in each key present; contents without an identity key pass.
        if (contents.archiveKey.size() != kKeyBytes ||
            (contents.identityKey && contents.identityKey->size() != kIdentityKeyBytes))
            return std::nullopt;
        return contents;
    } catch (const WireError &) {
        return std::nullopt;
    }
}

} // namespace kiveta::core
