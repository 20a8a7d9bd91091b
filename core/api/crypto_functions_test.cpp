/*
 * Exercises sealed records, key envelopes, archive entry names, signatures, password keys and
 * attachment files through calls on a CoreClient. A test encodes its inputs with arguments(),
 * sends them by function id and looks at the reply's action, payload or error text. The fixture
 * unwraps a plain result with ok() and an enumeration error with errorIndex(), and the attachment
 * tests also look at which files are left in the temporary directory. Keys and sealed bytes from
 * one call feed the next, so the steps inside a test have to stay in order.
 */
#include "base/core_failure.h"
#include "kiveta_core_interface.h"
#include "testing/core_client.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kiveta::core {
namespace {

using testing::arguments;
using testing::CoreClient;
using testing::Reply;
using F = iface::FunctionId;
namespace fs = std::filesystem;

// Reads two digits at a time, so "72" gives the single byte 0x72. The bound i + 1 < size handles
// an empty string without unsigned underflow and drops a leftover last digit: "4cc" gives just
// 0x4c.
Bytes unhex(const std::string &text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// A file that cannot be opened gives empty Bytes, the same as an empty file.
Bytes fileBytes(const std::string &path)
{
    // Binary mode keeps line-end bytes unchanged on platforms that would translate them; the empty
    // braces below stand for the end-of-stream iterator.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream truncates an existing file, so a test can write one path repeatedly with
// different content. The stream closes on return, which flushes the bytes before the next library
// call reads the file.
void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// GoogleTest builds a new fixture for each test, so no test sees files from the directory of
// another.
class CryptoFunctionsTest : public ::testing::Test
{
protected:
    // For functions whose result is one byte string. A failing reply marks the test as failed but
    // does not stop it: the caller goes on with empty Bytes, so later expectations may fail as a
    // consequence of the first.
    Bytes ok(F function, const Bytes &args)
    {
        Reply reply = m_client.call(function, args);
        EXPECT_EQ(reply.action, 0) << (reply.action == 1 || reply.action == 3 ? "failed" : "");
        return reply.action == 0 ? reply.value<Bytes>() : Bytes{};
    }
    // The member index of an enumeration error reply, -1 for any other reply.
    std::int32_t errorIndex(F function, const Bytes &args)
    {
        // The reply payload of an enumeration error is just the index. A CoreError reply also has
        // action 1 but starts with a text, so functions of that kind are read through
        // Reply::text() instead.
        Reply reply = m_client.call(function, args);
        if (reply.action != 1)
            return -1;
        return reply.value<std::int32_t>();
    }

    CoreClient m_client;
    testing::TempDir m_dir;
};

// One seal and open pair with the error indexes it should report. The two kinds use different
// error enumerations, so the expected numbers travel with the functions.
struct SealingCase
{
    const char *name;
    F seal;
    F open;
    std::int32_t badKey;
    std::int32_t badData;
};

const SealingCase kSealings[] = {
    {"local record", F::SealLocalRecord, F::OpenLocalRecord,
     std::int32_t(iface::LocalRecordError::BadKey),
     std::int32_t(iface::LocalRecordError::BadRecord)},
    {"archive entry", F::SealWithArchiveKey, F::OpenWithArchiveKey,
     std::int32_t(iface::ArchiveError::BadKey), std::int32_t(iface::ArchiveError::BadEntry)},
};

TEST_F(CryptoFunctionsTest, SealedDataOpensOnlyWithItsKeyKindAndBytes)
{
    const Bytes key = ok(F::NewArchiveKey, {});
    const Bytes otherKey = ok(F::NewArchiveKey, {});
    // Stops the test here if the size is wrong, because the 31 and 33 byte keys further down are
    // meant to miss the right size by one.
    ASSERT_EQ(key.size(), 32u);
    const Bytes plain = {'{', '"', 'a', '"', ':', '1', '}'};
    for (const auto &c : kSealings) {
        SCOPED_TRACE(c.name);
        Bytes sealed = ok(c.seal, arguments(key, plain));
        // Sealing adds 40 bytes whatever the content: the 7 bytes of plain become 47.
        EXPECT_EQ(sealed.size(), plain.size() + 40);
        EXPECT_NE(ok(c.seal, arguments(key, plain)), sealed) << "nonce must be fresh";
        EXPECT_EQ(ok(c.open, arguments(key, sealed)), plain);
        // An empty record is valid and seals to the 40 added bytes alone. A failed open would also
        // give empty Bytes here, but ok() reports that failure itself.
        EXPECT_EQ(ok(c.open, arguments(key, ok(c.seal, arguments(key, Bytes{})))), Bytes{});

        EXPECT_EQ(errorIndex(c.open, arguments(otherKey, sealed)), c.badData);
        // With 47 sealed bytes these are positions 0, 30 and 46, so a single changed bit is
        // noticed at the start, inside and at the very end.
        for (std::size_t at : {std::size_t(0), std::size_t(30), sealed.size() - 1}) {
            Bytes changed = sealed;
            changed[at] ^= 1;
            EXPECT_EQ(errorIndex(c.open, arguments(key, changed)), c.badData) << at;
        }
        // 39 bytes are one less than the smallest sealed record, so this input has to be refused
        // for its length without reading past its end.
        EXPECT_EQ(errorIndex(c.open, arguments(key, Bytes(sealed.begin(), sealed.begin() + 39))),
                  c.badData);
        // A key of the wrong size is reported as a bad key, in sealing and opening alike, and not
        // as bad data.
        EXPECT_EQ(errorIndex(c.seal, arguments(Bytes(31, 1), plain)), c.badKey);
        EXPECT_EQ(errorIndex(c.open, arguments(Bytes(33, 1), sealed)), c.badKey);
    }
    // A record of one kind never opens as the other.
    Bytes local = ok(F::SealLocalRecord, arguments(key, plain));
    // Both kinds get the same key here, so the refusal must come from the kind and not from a key
    // mismatch.
    EXPECT_EQ(errorIndex(F::OpenWithArchiveKey, arguments(key, local)),
              std::int32_t(iface::ArchiveError::BadEntry));
}

// The identity key is optional: empty bytes on sealing mean that there is none. Any other size
// than the right one is an error, as the last expectations show with 5 bytes.
TEST_F(CryptoFunctionsTest, KeyEnvelopeCarriesTheArchiveKeyAndOptionalIdentityKey)
{
    const Bytes envelopeKey = ok(F::NewArchiveKey, {});
    const Bytes archiveKey = ok(F::NewArchiveKey, {});
    const Bytes identityKey = ok(F::NewSecretKey, {});

    Bytes full = ok(F::SealKeyEnvelope, arguments(envelopeKey, archiveKey, identityKey));
    // Called directly and not through ok(), since the payload is a structure and not one byte
    // string.
    Reply opened = m_client.call(F::OpenKeyEnvelope, arguments(envelopeKey, full));
    ASSERT_EQ(opened.action, 0);
    auto contents = opened.value<KeyEnvelopeContents>();
    EXPECT_EQ(contents.archiveKey, archiveKey);
    EXPECT_EQ(contents.identityKey, identityKey);

    Bytes bare = ok(F::SealKeyEnvelope, arguments(envelopeKey, archiveKey, Bytes{}));
    Reply openedBare = m_client.call(F::OpenKeyEnvelope, arguments(envelopeKey, bare));
    // Compares the raw payload to pin the encoding: the archive key followed by a false flag, with
    // nothing after it for the absent identity key.
    EXPECT_EQ(openedBare.payload, arguments(archiveKey, false));

    constexpr auto kBadEnvelope = std::int32_t(iface::PasswordKeyError::BadEnvelope);
    constexpr auto kBadParams = std::int32_t(iface::PasswordKeyError::BadParams);
    // Opens with the wrong key while the envelope is still intact; the next step damages it in
    // place, so the order matters.
    EXPECT_EQ(errorIndex(F::OpenKeyEnvelope, arguments(archiveKey, full)), kBadEnvelope);
    full[full.size() / 2] ^= 0x80;
    EXPECT_EQ(errorIndex(F::OpenKeyEnvelope, arguments(envelopeKey, full)), kBadEnvelope);
    // An archive entry sealed with the envelope key is not an envelope.
    Bytes entry = ok(F::SealWithArchiveKey, arguments(envelopeKey, arguments(archiveKey, false)));
    // The entry holds exactly the bytes that the bare envelope opens to and is sealed with the
    // right key, which leaves the kind as the one reason to refuse it.
    EXPECT_EQ(errorIndex(F::OpenKeyEnvelope, arguments(envelopeKey, entry)), kBadEnvelope);
    // A 16 byte archive key is refused when sealing, so a wrongly sized key never gets into an
    // envelope.
    EXPECT_EQ(errorIndex(F::SealKeyEnvelope, arguments(envelopeKey, Bytes(16, 1), Bytes{})),
              kBadParams);
    EXPECT_EQ(errorIndex(F::SealKeyEnvelope, arguments(envelopeKey, archiveKey, Bytes(5, 1))),
              kBadParams);
}

TEST_F(CryptoFunctionsTest, ArchiveEntryNamesAreStableAndDistinct)
{
    // A fixed key makes the names repeatable, which a key from NewArchiveKey would not.
    const Bytes key(32, 7);
    auto name = [&](const Bytes &k, const std::string &chat, std::uint64_t seq) {
        return m_client.call(F::ArchiveEntryName, arguments(k, chat, seq)).text();
    };
    std::string first = name(key, "g1", 7);
    EXPECT_EQ(first.size(), 64u);
    // No character outside the set is found, so the name is lowercase hexadecimal throughout.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The same inputs give the same name again; the three expectations after it each change one
    // input, first the sequence number, then the chat id, then the key.
    EXPECT_EQ(name(key, "g1", 7), first);
    EXPECT_NE(name(key, "g1", 8), first);
    EXPECT_NE(name(key, "g2", 7), first);
    EXPECT_NE(name(Bytes(32, 8), "g1", 7), first);
    // The chat id is length-prefixed, so ("g1", seq) and ("g", ...) cannot collide by shifting.
    EXPECT_NE(name(key, "g", 7), name(key, "g1", 7));
    EXPECT_EQ(
        errorIndex(F::ArchiveEntryName, arguments(Bytes(8, 1), std::string("g"), std::uint64_t(1))),
        std::int32_t(iface::ArchiveError::BadKey));
}

TEST_F(CryptoFunctionsTest, SignaturesAreEd25519OverA32ByteSeed)
{
    // RFC 8032, section 7.1, test 2.
    const Bytes seed = unhex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
    const Bytes publicKey =
        unhex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const Bytes message = {0x72};
    const Bytes signature =
        unhex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
              "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    // Ed25519 signatures are deterministic, so the public key and the signature can be compared
    // byte for byte with the known values.
    EXPECT_EQ(ok(F::PublicKeyOf, arguments(seed)), publicKey);
    EXPECT_EQ(ok(F::SignWithKey, arguments(seed, message)), signature);

    // Verification answers with a bool for bad input too: the 31 byte key and the 63 byte
    // signature below give false and not an error reply.
    auto verify = [&](const Bytes &key, const Bytes &msg, const Bytes &sig) {
        return m_client.call(F::VerifySignature, arguments(key, msg, sig)).value<bool>();
    };
    EXPECT_TRUE(verify(publicKey, message, signature));
    EXPECT_FALSE(verify(publicKey, Bytes{0x73}, signature));
    Bytes forged = signature;
    // Changes one bit in a copy, so the signature itself stays valid for the checks that still
    // need it.
    forged[5] ^= 1;
    EXPECT_FALSE(verify(publicKey, message, forged));
    EXPECT_FALSE(verify(Bytes(31, 1), message, signature));
    EXPECT_FALSE(verify(publicKey, message, Bytes(63, 1)));

    Bytes fresh = ok(F::NewSecretKey, {});
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(ok(F::NewSecretKey, {}), fresh);
    // Signs and verifies with a generated key as well, so the functions are not tied to the known
    // seed alone.
    EXPECT_TRUE(verify(ok(F::PublicKeyOf, arguments(fresh)), message,
                       ok(F::SignWithKey, arguments(fresh, message))));
    constexpr auto kBadKey = std::int32_t(iface::IdentityError::BadKey);
    // Unlike verification, functions that take the secret key report a wrong size as an error. 64
    // bytes, the size of libsodium's own expanded secret key, are refused too, since the interface
    // takes the 32 byte seed.
    EXPECT_EQ(errorIndex(F::PublicKeyOf, arguments(Bytes(64, 1))), kBadKey);
    EXPECT_EQ(errorIndex(F::SignWithKey, arguments(Bytes{}, message)), kBadKey);
}

// The parameter types fix how each value is encoded, so callers can pass plain literals. The order
// must match what DeriveArgon2Keys reads.
Bytes argon2Arguments(const std::string &password, const Bytes &salt, std::uint32_t memoryKiB,
                      std::uint32_t iterations, std::uint32_t parallelism, std::uint32_t length)
{
    return arguments(password, salt, memoryKiB, iterations, parallelism, length);
}

TEST_F(CryptoFunctionsTest, Argon2KeysAreIndependentAndFollowTheParameters)
{
    const Bytes salt(16, 0x5A);
    auto derive = [&](const Bytes &args) {
        Reply reply = m_client.call(F::DeriveArgon2Keys, args);
        EXPECT_EQ(reply.action, 0);
        return reply.action == 0 ? reply.value<PasswordKeys>() : PasswordKeys{};
    };
    // The password is not ASCII, so its encoded bytes outnumber its letters. These settings are
    // the accepted base that the later cases vary.
    PasswordKeys one = derive(argon2Arguments("пароль", salt, 65536, 3, 1, 32));
    EXPECT_EQ(one.authKey.size(), 32u);
    EXPECT_EQ(one.envelopeKey.size(), 32u);
    // One derivation gives two keys, and they must differ: a party that knows the authentication
    // key must not thereby hold the envelope key.
    EXPECT_NE(one.authKey, one.envelopeKey);
    EXPECT_EQ(derive(argon2Arguments("пароль", salt, 65536, 3, 1, 32)).authKey, one.authKey);
    // Raising the parallelism from 1 to 4 must change the result, which shows that the value
    // reaches the derivation.
    PasswordKeys lanes = derive(argon2Arguments("пароль", salt, 65536, 3, 4, 32));
    EXPECT_NE(lanes.authKey, one.authKey);
    EXPECT_NE(derive(argon2Arguments("пароль", Bytes(16, 1), 65536, 3, 1, 32)).envelopeKey,
              one.envelopeKey);

    struct Bad
    {
        std::uint32_t memoryKiB, iterations, parallelism, length;
        std::size_t saltSize;
    };
    // Each row changes one value of the accepted 65536, 3, 1, 32, 16. Some miss by one, such as
    // 65535 for the memory or 5 lanes where 4 still work, and salts of 15 and 17 bytes are both
    // refused.
    const Bad bad[] = {{65535, 3, 1, 32, 16},  {262145, 3, 1, 32, 16}, {65536, 2, 1, 32, 16},
                       {65536, 11, 1, 32, 16}, {65536, 3, 0, 32, 16},  {65536, 3, 5, 32, 16},
                       {65536, 3, 1, 31, 16},  {65536, 3, 1, 32, 15},  {65536, 3, 1, 32, 17}};
    for (const auto &b : bad) {
        EXPECT_EQ(
            errorIndex(F::DeriveArgon2Keys, argon2Arguments("p", Bytes(b.saltSize, 1), b.memoryKiB,
                                                            b.iterations, b.parallelism, b.length)),
            std::int32_t(iface::PasswordKeyError::BadParams))
            << b.memoryKiB << " " << b.iterations << " " << b.parallelism << " " << b.length << " "
            << b.saltSize;
    }
}

// The sizes sit on and around the chunk size of 65536 plain bytes, with the empty file and one of
// several chunks besides.
TEST_F(CryptoFunctionsTest, AttachmentFilesRoundTripInChunks)
{
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(65535), std::size_t(65536),
                             std::size_t(65537), std::size_t(200000)}) {
        SCOPED_TRACE(size);
        Bytes plain(size);
        for (std::size_t i = 0; i < size; ++i)
            plain[i] = std::uint8_t(i * 31 + 7);
        writeFile(m_dir.file("source"), plain);
        Bytes key = ok(F::EncryptFile, arguments(m_dir.file("source"), m_dir.file("enc-a")));
        EXPECT_EQ(key.size(), 32u);
        // The temporary file must be gone once the call has succeeded.
        EXPECT_FALSE(fs::exists(m_dir.file("enc-a.tmp")));
        Bytes encrypted = fileBytes(m_dir.file("enc-a"));
        // The encrypted file has 28 bytes in front and 17 more for each chunk, and an empty file
        // still has one chunk. So 0 bytes become 45, 65536 become 65581, and 65537 need a second
        // chunk and become 65599.
        EXPECT_EQ(encrypted.size(),
                  28 + size + 17 * std::max<std::size_t>(1, (size + 65535) / 65536));
        Reply decrypted =
            m_client.call(F::DecryptFile, arguments(m_dir.file("enc-a"), m_dir.file("a"), key));
        ASSERT_EQ(decrypted.action, 0);
        EXPECT_EQ(fileBytes(m_dir.file("a")), plain);
    }
}

TEST_F(CryptoFunctionsTest, DamagedOrForeignAttachmentFilesLeaveNothingBehind)
{
    writeFile(m_dir.file("source"), Bytes(150000, 0x42));
    Bytes key = ok(F::EncryptFile, arguments(m_dir.file("source"), m_dir.file("enc")));
    Bytes otherKey = ok(F::EncryptFile, arguments(m_dir.file("source"), m_dir.file("enc2")));
    // Encrypting the same source twice gives two keys, so otherKey is a well-formed key that does
    // not belong to the first file.
    EXPECT_NE(key, otherKey);
    Bytes encrypted = fileBytes(m_dir.file("enc"));

    Bytes flipped = encrypted;
    // The second chunk starts at 28 + 65553 = 65581, so this byte lies inside it. The first chunk
    // is intact, and decryption has to discard it when the second one fails.
    flipped[70000] ^= 1;
    // 150000 bytes make two full chunks and a shorter third, which starts at 131134. Cutting there
    // leaves whole, valid chunks, so only the missing end can give the damage away.
    const std::size_t lastChunk = 28 + 2 * (65536 + 17);
    const std::pair<const char *, Bytes> damaged[] = {
        {"flipped byte", flipped},
        {"last chunk dropped", Bytes(encrypted.begin(), encrypted.begin() + lastChunk)},
        {"cut short", Bytes(encrypted.begin(), encrypted.end() - 1)},
        {"data after the end",
         [&] {
             // Works on a copy, because the entry after this one still cuts its bytes from the
             // undamaged file.
             Bytes b = encrypted;
             b.push_back(0);
             return b;
         }()},
        {"no header", Bytes(encrypted.begin(), encrypted.begin() + 10)},
    };
    for (const auto &[name, bytes] : damaged) {
        writeFile(m_dir.file("bad"), bytes);
        Reply reply = m_client.call(F::DecryptFile,
                                    arguments(m_dir.file("bad"), m_dir.file("plain"), key));
        EXPECT_EQ(reply.action, 1) << name;
        // Neither the target nor its temporary file may remain. No call in this test decrypts
        // successfully, so a file found here would come from a failed one.
        EXPECT_FALSE(fs::exists(m_dir.file("plain"))) << name;
        EXPECT_FALSE(fs::exists(m_dir.file("plain.tmp"))) << name;
    }
    Reply wrongKey = m_client.call(F::DecryptFile,
                                   arguments(m_dir.file("enc"), m_dir.file("plain"), otherKey));
    // A wrong key and damaged content share one message, since the failed opening does not tell
    // them apart.
    EXPECT_EQ(wrongKey.text(), "the attachment file does not open with this key or is damaged");
    EXPECT_EQ(
        m_client.call(F::EncryptFile, arguments(m_dir.file("missing"), m_dir.file("x"))).text(),
        "cannot open the source file");
}

// A download decrypted as it arrives: the encrypted file grows by `step` bytes between calls, and
// only the last call, once every byte is there, puts the plain file in place.
TEST_F(CryptoFunctionsTest, AttachmentFilesDecryptWhileTheyArrive)
{
    // Pairs of plain size and step. With 1 and 10 the first call does not even have the 28 leading
    // bytes; 65553 is the size of one encrypted chunk, so arrivals stay out of line with chunk
    // ends by those 28 bytes; 1048581 bytes by 300000 bring several chunks per call.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {1, 10},         {65536, 65553},   {65537, 1000},
        {200000, 65553}, {200000, 100000}, {1048581, 300000},
    };
    for (const auto &[size, step] : cases) {
        SCOPED_TRACE(std::to_string(size) + " by " + std::to_string(step));
        Bytes plain(size);
        for (std::size_t i = 0; i < size; ++i)
            plain[i] = std::uint8_t(i * 13 + 5);
        writeFile(m_dir.file("source"), plain);
        Bytes key = ok(F::EncryptFile, arguments(m_dir.file("source"), m_dir.file("enc")));
        const Bytes encrypted = fileBytes(m_dir.file("enc"));
        const auto total = std::int64_t(encrypted.size());
        // Carries the state between calls: empty starts a new decryption, and an empty value
        // coming back means it is finished.
        Bytes resume;
        std::int64_t available = 0;
        int calls = 0;
        do {
            // Capped at the total, so the last step may be shorter. For 200000 bytes the total is
            // 200096, and steps of 100000 give 100000, 200000 and 200096.
            available = std::min<std::int64_t>(total, available + std::int64_t(step));
            writeFile(m_dir.file("part"), Bytes(encrypted.begin(), encrypted.begin() + available));
            // Looked at before the call, so it holds on the last round too, where that call
            // creates the file.
            EXPECT_FALSE(fs::exists(m_dir.file("plain")));
            resume = ok(F::DecryptFilePart, arguments(m_dir.file("part"), m_dir.file("plain"), key,
                                                      resume, available, total));
            ++calls;
        } while (!resume.empty() && calls < 10000);
        EXPECT_EQ(available, total) << "done only once every byte is there";
        EXPECT_EQ(fileBytes(m_dir.file("plain")), plain);
        EXPECT_FALSE(fs::exists(m_dir.file("plain.tmp")));
        // Clears the result, or the next case would find it before its first call.
        fs::remove(m_dir.file("plain"));
    }
}

// A damaged chunk fails the call that reaches it and removes what was decrypted before it; a
// total that is not the file's fails at the end, and nothing is put in place.
TEST_F(CryptoFunctionsTest, DamagedArrivingAttachmentFilesLeaveNothingBehind)
{
    writeFile(m_dir.file("source"), Bytes(300000, 0x42));
    Bytes key = ok(F::EncryptFile, arguments(m_dir.file("source"), m_dir.file("enc")));
    const Bytes encrypted = fileBytes(m_dir.file("enc"));
    const auto total = std::int64_t(encrypted.size());
    Bytes flipped = encrypted;
    // The third chunk starts at 131134 and this is its sixth byte.
    flipped[28 + 2 * (65536 + 17) + 5] ^= 1;
    struct Case
    {
        const char *name;
        Bytes file;
        std::int64_t total;
        std::string error;
    };
    const Case cases[] = {
        {"flipped byte in the third chunk", flipped, total,
         "the attachment file does not open with this key or is damaged"},
        {"a byte more than the file", encrypted, total + 1, "the attachment file is truncated"},
        {"a byte less than the file", encrypted, total - 1,
         "the attachment file does not open with this key or is damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir.file("part"), c.file);
        // 140000 bytes reach into the third chunk, which ends at 196687, but do not complete it.
        // The flipped byte is already there, yet the call succeeds because just the first two
        // chunks can be opened.
        Bytes resume =
            ok(F::DecryptFilePart, arguments(m_dir.file("part"), m_dir.file("plain"), key, Bytes(),
                                             std::int64_t(140000), c.total));
        ASSERT_FALSE(resume.empty());
        // Between calls the decrypted part stays in the temporary file, which the next call
        // continues.
        EXPECT_TRUE(fs::exists(m_dir.file("plain.tmp")));
        // Claims that everything has arrived. One byte too many in the total is noticed as a
        // missing byte, while one too few cuts the last chunk short, and it no longer opens.
        Reply failed =
            m_client.call(F::DecryptFilePart, arguments(m_dir.file("part"), m_dir.file("plain"),
                                                            key, resume, c.total, c.total));
        EXPECT_EQ(failed.action, 1);
        EXPECT_EQ(failed.text(), c.error);
        EXPECT_FALSE(fs::exists(m_dir.file("plain")));
        EXPECT_FALSE(fs::exists(m_dir.file("plain.tmp")));
    }
    // The part file still holds the undamaged bytes of the last case and the total is right, so
    // the invented resume value alone causes the refusal.
    Reply foreign =
        m_client.call(F::DecryptFilePart, arguments(m_dir.file("part"), m_dir.file("plain"),
                                                        key, Bytes(12, 1), total, total));
    EXPECT_EQ(foreign.text(), "not a resume point of this file");
}

TEST_F(CryptoFunctionsTest, CheckFileAndPanicsNeedNoSetUp)
{
    // Empties the panic log, which the whole process shares, so the last expectation sees what
    // this test adds.
    m_client.call(F::TakeNativePanics);
    EXPECT_EQ(m_client.call(F::InitNativeCore).action, 0);
    // A second initialisation must succeed quietly with an empty result.
    EXPECT_EQ(m_client.call(F::InitNativeCore).payload, Bytes{});
    // A directory counts as existing, not just a regular file.
    EXPECT_TRUE(m_client.call(F::CheckFile, arguments(m_dir.path().string())).value<bool>());
    EXPECT_FALSE(m_client.call(F::CheckFile, arguments(m_dir.file("none"))).value<bool>());
    // An empty list is encoded as its count alone, four zero bytes.
    EXPECT_EQ(m_client.call(F::TakeNativePanics).payload, Bytes(4, 0));
}

} // namespace
} // namespace kiveta::core
