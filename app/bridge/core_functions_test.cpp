/*
 * Runs the native wrappers end to end: what one wrapper seals, encrypts or signs goes back through
 * its counterpart, and altered bytes, wrong keys and bad parameters must fail in the expected way.
 * Each wrapper returns a lazy-looking task, so runTask drives it to its result, while memberThrown
 * turns an expected failure into an enumeration member that can be compared. Keys and signatures
 * are made fresh in each test, so the checks compare lengths, equality and round trips, not fixed
 * outputs. The last test goes below the wrappers to provoke panics and follows them into the crash
 * log.
 */
#include "app/bridge/core_call.h"
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/bridge/native_panics.h"
#include "app/core/crash_log.h"
#include "app/testing/temp_app_folders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class CoreFunctionsTest : public ::testing::Test
{
protected:
    // gtest calls this before each test body, so a test can run alone or in a different order and
    // still find the core started.
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }
};

// E has to be named by the caller because only T can be deduced from the task. An exception of
// another type is not caught here and fails the test, so a match proves both the error's type and
// its member.
template<typename E, typename T>
E memberThrown(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreEnumError<E> &error) {
        return error.member;
    }
    // Reached when the call succeeded; throwing keeps an unexpected success from passing as some
    // member.
    throw std::logic_error("the call did not fail with the enumeration");
}

// Takes its argument by value, so the caller's bytes stay intact and can be used again. The XOR
// with 1 always changes the byte, whatever it held; `at` must lie inside the array.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// A function id the library does not know, sent through the ordinary path below the wrappers.
QCoro::Task<QByteArray> callUnknownFunction()
{
    const NativeCoreExports &exports = NativeCore::instance().exports();
    CoreArgumentBuffer buffer(exports);
    // The port must be open before the dispatch, which passes its number as the place for the
    // reply.
    ReplyPort port = ReplyPorts::instance().open();
    const FinishedArguments arguments = buffer.finish();
    exports.dispatch(12, port.number(), arguments.data, arguments.capacity, arguments.length);
    // The reply is returned undecoded, so the caller decides whether a panic in it becomes an
    // exception.
    QByteArray reply = co_await port;
    co_return reply;
}

} // namespace

TEST_F(CoreFunctionsTest, SealsAndOpensLocalRecordsAndArchiveEntries)
{
    const QByteArray key = runTask(newArchiveKey());
    ASSERT_EQ(key.size(), 32);
    // A second key must differ, or the wrong-key check further down would prove nothing.
    EXPECT_NE(runTask(newArchiveKey()), key);
    const QByteArray plain = QByteArrayLiteral("{\"alias\":\"Аня\"}");

    const QByteArray sealed = runTask(sealLocalRecord(key, plain));
    EXPECT_FALSE(sealed.contains(plain));
    EXPECT_EQ(runTask(openLocalRecord(key, sealed)), plain);
    // The inner newArchiveKey finishes before memberThrown is entered, so only the opening itself
    // can supply the expected error.
    EXPECT_EQ(memberThrown<LocalRecordError>(openLocalRecord(runTask(newArchiveKey()), sealed)),
              LocalRecordError::badRecord);
    EXPECT_EQ(memberThrown<LocalRecordError>(openLocalRecord(key, flipped(sealed, 30))),
              LocalRecordError::badRecord);
    // One byte short of the 32-byte key: the length is refused when sealing, not first when
    // opening.
    EXPECT_EQ(memberThrown<LocalRecordError>(sealLocalRecord(key.first(31), plain)),
              LocalRecordError::badKey);

    const QByteArray entry = runTask(sealWithArchiveKey(key, plain));
    EXPECT_EQ(runTask(openWithArchiveKey(key, entry)), plain);
    // Damage to the very first byte must be noticed too, not only damage further in.
    EXPECT_EQ(memberThrown<ArchiveError>(openWithArchiveKey(key, flipped(entry, 0))),
              ArchiveError::badEntry);
    // A record of one kind does not open as another.
    EXPECT_EQ(memberThrown<ArchiveError>(openWithArchiveKey(key, sealed)), ArchiveError::badEntry);

    const QString name = runTask(archiveEntryName(key, QStringLiteral("g1"), 7));
    EXPECT_EQ(name.size(), 64);
    EXPECT_EQ(runTask(archiveEntryName(key, QStringLiteral("g1"), 7)), name);
    // Only the seq changes, from 7 to 8, so this shows that the number takes part in the name.
    EXPECT_NE(runTask(archiveEntryName(key, QStringLiteral("g1"), 8)), name);
    EXPECT_EQ(
        memberThrown<ArchiveError>(archiveEntryName(QByteArray(3, 'k'), QStringLiteral("g1"), 7)),
        ArchiveError::badKey);
}

TEST_F(CoreFunctionsTest, SealsTheKeyEnvelopeWithAndWithoutTheIdentityKey)
{
    const QByteArray envelopeKey = runTask(newArchiveKey());
    const QByteArray archiveKey = runTask(newArchiveKey());
    const QByteArray identityKey = runTask(newSecretKey());

    // The identity key is a newSecretKey result, unlike the other two, and must come back byte for
    // byte in the optional field.
    const QByteArray full = runTask(sealKeyEnvelope(envelopeKey, archiveKey, identityKey));
    EXPECT_EQ(runTask(openKeyEnvelope(envelopeKey, full)),
              (KeyEnvelopeContents{archiveKey, identityKey}));
    // The two directions differ in form: an empty array goes in, and std::nullopt comes out, not
    // an empty array.
    const QByteArray bare = runTask(sealKeyEnvelope(envelopeKey, archiveKey, QByteArray()));
    EXPECT_EQ(runTask(openKeyEnvelope(envelopeKey, bare)),
              (KeyEnvelopeContents{archiveKey, std::nullopt}));
    // The archive key has a valid length but is not the key that sealed this envelope, so the
    // failure is about the envelope and not about the key's size.
    EXPECT_EQ(memberThrown<PasswordKeyError>(openKeyEnvelope(archiveKey, full)),
              PasswordKeyError::badEnvelope);
}

TEST_F(CoreFunctionsTest, SignsAndVerifies)
{
    const QByteArray secret = runTask(newSecretKey());
    const QByteArray publicKey = runTask(publicKeyOf(secret));
    const QByteArray message = QByteArrayLiteral("device statement");
    const QByteArray signature = runTask(signWithKey(secret, message));
    EXPECT_EQ(signature.size(), 64);

    EXPECT_TRUE(runTask(verifySignature(publicKey, message, signature)));
    // Each of the next three checks changes one input, the message, the signature or the public
    // key, and keeps the other two valid. A mismatch is an ordinary false result, not an
    // exception.
    EXPECT_FALSE(runTask(verifySignature(publicKey, flipped(message, 0), signature)));
    EXPECT_FALSE(runTask(verifySignature(publicKey, message, flipped(signature, 5))));
    EXPECT_FALSE(runTask(
        verifySignature(runTask(publicKeyOf(runTask(newSecretKey()))), message, signature)));
    // Keys of the wrong length, here 5 bytes and then none, are errors and do throw, unlike a
    // signature that does not match.
    EXPECT_EQ(memberThrown<IdentityError>(publicKeyOf(secret.first(5))), IdentityError::badKey);
    EXPECT_EQ(memberThrown<IdentityError>(signWithKey(QByteArray(), message)),
              IdentityError::badKey);
}

TEST_F(CoreFunctionsTest, DerivesIndependentPasswordKeysWithAnyParallelism)
{
    // A fixed 16-byte salt makes the derivation repeatable, which the equality check below relies
    // on.
    const QByteArray salt(16, '\x05');
    const PasswordKeys one =
        runTask(deriveArgon2Keys(QStringLiteral("пароль"), salt, 65536, 3, 1, 32));
    EXPECT_EQ(one.authKey.size(), 32);
    EXPECT_EQ(one.envelopeKey.size(), 32);
    // Both keys come from one password and salt, yet must differ, so knowing one does not simply
    // give the other.
    EXPECT_NE(one.authKey, one.envelopeKey);
    EXPECT_EQ(runTask(deriveArgon2Keys(QStringLiteral("пароль"), salt, 65536, 3, 1, 32)), one);

    // Parallelism is an input of argon2id itself: with 4 lanes instead of 1 the same password
    // gives other keys. The parameters used must therefore be kept to derive the same keys again.
    const PasswordKeys four =
        runTask(deriveArgon2Keys(QStringLiteral("пароль"), salt, 65536, 3, 4, 32));
    EXPECT_NE(four.authKey, one.authKey);
    // 4 lanes were accepted just above and 5 are refused, so this pins the upper limit.
    EXPECT_EQ(memberThrown<PasswordKeyError>(
                  deriveArgon2Keys(QStringLiteral("пароль"), salt, 65536, 3, 5, 32)),
              PasswordKeyError::badParams);
    // Here only the memory differs from the first call, 1024 KiB instead of 65536, so the refusal
    // comes from too little memory.
    EXPECT_EQ(memberThrown<PasswordKeyError>(
                  deriveArgon2Keys(QStringLiteral("пароль"), salt, 1024, 3, 1, 32)),
              PasswordKeyError::badParams);
}

TEST_F(CoreFunctionsTest, EncryptsAttachmentFilesInChunks)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo.jpg"));
    QByteArray contents;
    // 200000 bytes make the file span several chunks. The values wrap at 256 and repeat every 256
    // bytes, so a chunk mixed up by less than a whole period would show in the comparison.
    for (int i = 0; i < 200000; ++i)
        contents += char(i * 7);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // QFile buffers writes; closing flushes them, so encryptFile sees the whole file.
    file.close();

    const QString encrypted = dir.filePath(QStringLiteral("enc-photo"));
    const QByteArray fileKey = runTask(encryptFile(source, encrypted));
    EXPECT_EQ(fileKey.size(), 32);
    EXPECT_TRUE(runTask(checkFile(encrypted)));
    QFile sealed(encrypted);
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
    const QByteArray sealedBytes = sealed.readAll();
    EXPECT_FALSE(sealedBytes.contains(contents.first(1000)));

    const QString plain = dir.filePath(QStringLiteral("photo-plain.jpg"));
    runTask(decryptFile(encrypted, plain, fileKey));
    QFile opened(plain);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), contents);

    // A fresh archive key has the right length of 32 bytes but is not the file's key, so the
    // failure comes from the contents.
    EXPECT_THROW(runTask(decryptFile(encrypted, dir.filePath(QStringLiteral("x")),
                                     runTask(newArchiveKey()))),
                 CoreError);
    // Cutting 100 bytes off the end leaves the start of the file intact and the key right; a
    // shortened file must still fail instead of giving a shorter plain file.
    QFile truncated(dir.filePath(QStringLiteral("enc-truncated")));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(sealedBytes.first(sealedBytes.size() - 100));
    truncated.close();
    EXPECT_THROW(
        runTask(decryptFile(truncated.fileName(), dir.filePath(QStringLiteral("y")), fileKey)),
        CoreError);
}

TEST_F(CoreFunctionsTest, PanicsFailTheCallAndLandInTheRingAsNative)
{
    kiveta::testing::TempAppFolders folders;
    // Empties what earlier tests in the same process may have left in the library, so that the
    // count of records below belongs to this test.
    runTask(takeNativePanics());
    runTask(drainNativePanics());
    runTask(CrashLog::drained());
    EXPECT_TRUE(CrashLog().readAll().empty()) << "nothing recorded, nothing written";

    const QByteArray reply = runTask(callUnknownFunction());
    // The call is decoded with ErrorKind::None, so a panic is reported even for a function that
    // declares no error enumeration.
    EXPECT_THROW(decodeReply<void>(reply, core_interface::ErrorKind::None, "unknown"), CorePanic);
    // This reply is never decoded. A record is still expected for it, which shows that recording
    // does not depend on the caller looking at the reply.
    runTask(callUnknownFunction());

    runTask(drainNativePanics());
    runTask(CrashLog::drained());
    const auto records = CrashLog().readAll();
    ASSERT_EQ(records.size(), 2u);
    for (const CrashRecord &record : records) {
        EXPECT_EQ(record.source, CrashSource::native);
        EXPECT_TRUE(record.error.startsWith(kNativePanicPrefix));
        // The text must carry the id that was dispatched, 12, so the record tells which call
        // failed.
        EXPECT_TRUE(record.error.contains(QStringLiteral("12")));
    }
    // drainNativePanics already took both texts, so a direct take finds none.
    EXPECT_TRUE(runTask(takeNativePanics()).isEmpty()) << "taken once";
}
