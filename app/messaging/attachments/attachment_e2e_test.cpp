/*
 * Sends a 200 MiB file of random bytes through upload, download and decryption against a backend
 * fixture, then checks that the bytes survive and that the process's peak resident memory grew by
 * less than 64 MiB. Sender and receiver are two sessions of one account with separate cache
 * folders, so the receiver has to download the file instead of finding it on disk. Memory figures
 * come from Linux's /proc, and the peak is reset just before the upload so that preparing the file
 * does not count.
 */
#include "app/messaging/attachments/attachment_store.h"

#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::BackendFixture;
using testing::runTask;
using testing::SignedInClient;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kFileBytes = 200 * kMiB;
constexpr auto kStepTimeout = std::chrono::minutes(2);

// The process's peak resident set in KiB, after the kernel was asked to forget the earlier peak.
qint64 peakResidentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   51200 kB" loses its six-character label, is trimmed and split at
    // the space, which leaves 51200.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    // The test asserts that its first reading is above zero, so this value stops it there.
    return -1;
}

void forgetPeakResident()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Hashes straight from the device, so the file is never held in memory as a whole.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

TEST(AttachmentPipeline, LargeFileTravelsInConstantMemory)
{
    testing::startNativeCoreOnce();
    // The limit has to lie above the 200 MiB of content, because what is uploaded is the encrypted
    // form.
    BackendFixture backend({u"--attachment-limit-bytes"_s, QString::number(256 * kMiB)});
    const testing::TestAccount account = backend.registerAccount();
    QTemporaryDir folder;
    const QDir root(folder.path());
    SignedInClient senderClient(backend.baseUrl(), root, account.session);
    SignedInClient receiverClient(backend.baseUrl(), root, backend.signIn(account));
    AttachmentStore sender(senderClient.client(), backend.baseUrl(), root.filePath(u"sender"_s));
    AttachmentStore receiver(receiverClient.client(), backend.baseUrl(),
                             root.filePath(u"receiver"_s));

    const QString source = root.filePath(u"film.mkv"_s);
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk(kMiB, Qt::Uninitialized);
        for (qint64 written = 0; written < kFileBytes; written += chunk.size()) {
            // fillRange counts 32-bit words, hence a quarter of the chunk's bytes.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                                                  chunk.size() / 4);
            ASSERT_EQ(file.write(chunk), chunk.size());
        }
    }
    const QByteArray expected = fileDigest(source);

    forgetPeakResident();
    const qint64 before = peakResidentKiB();
    ASSERT_GT(before, 0);
    const AttachmentRecord record =
        runTask(sender.uploadAttachment(source, u"video/x-matroska"_s), kStepTimeout);
    EXPECT_EQ(record.size, kFileBytes);
    const QString plain = runTask(receiver.decryptedAttachment(record), kStepTimeout);
    // No reset happens between upload and download, so this one figure covers the peak of both.
    const qint64 growthKiB = peakResidentKiB() - before;
    RecordProperty("peakResidentGrowthKiB", std::to_string(growthKiB));

    EXPECT_LT(growthKiB, 64 * 1024) << "peak resident set grew by " << growthKiB << " KiB";
    EXPECT_EQ(QFileInfo(plain).size(), kFileBytes);
    EXPECT_EQ(fileDigest(plain), expected);
}

} // namespace
} // namespace kiveta
