// A 100 MiB attachment through the whole pipeline on the local backend over loopback: encrypted
// and uploaded by one device, downloaded and decrypted by another. Each direction is compared
// with the native file encryption (or decryption) of the same file alone, measured in the same
// run, and the storage transfers alone are shown beside them; the fastest of a few rounds counts.
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/attachment_store.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kFileBytes = 100 * kMiB;
constexpr int kRounds = 3;
constexpr auto kStepTimeout = std::chrono::minutes(2);

// The pipeline runs the native work and then the transfer over the same bytes, one after the
// other, so even a transfer as fast as the cipher would leave it at half the native rate. The
// transfer into the local backend (a file written by a Node process) runs at a third to two
// thirds of the cipher's speed here, so the pipeline should keep at least a quarter of the native
// rate, and never fall below a rate that sends a large file in seconds.
constexpr double kMinRatio = 0.25;
constexpr double kMinMiBPerSecond = 100;

void writeSource(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk(kMiB, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (qint64 written = 0; written < kFileBytes; written += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
    }
}

// One figure: `round` is timed after the untimed `prepare`; the fastest round counts.
struct Measure
{
    std::function<void()> prepare;
    std::function<void()> round;
    double best = 0;

    void run()
    {
        prepare();
        QElapsedTimer clock;
        clock.start();
        round();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        best = std::max(best, double(kFileBytes) / kMiB / seconds);
    }
};

void printRate(const char *name, double rate)
{
    std::printf("BENCH %s %.1f MiB/s target >= %.0f\n", name, rate, kMinMiBPerSecond);
}

void printRatio(const char *name, double ratio)
{
    std::printf("BENCH %s %.2f ratio target >= %.2f\n", name, ratio, kMinRatio);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiveta::testing::TempAppFolders folders;
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    kiveta::testing::startNativeCoreOnce();

    kiveta::testing::BackendFixture backend(
        {QStringLiteral("--attachment-limit-bytes"), QString::number(128 * kMiB)});
    const auto account = backend.registerAccount();
    QTemporaryDir work;
    const QDir root(work.path());
    kiveta::testing::SignedInClient senderClient(backend.baseUrl(), root, account.session);
    kiveta::testing::SignedInClient receiverClient(backend.baseUrl(), root,
                                                   backend.signIn(account));
    AttachmentStore sender(senderClient.client(), backend.baseUrl(),
                           root.filePath(QStringLiteral("sender")));
    AttachmentStore receiver(receiverClient.client(), backend.baseUrl(),
                             root.filePath(QStringLiteral("receiver")));

    const QString source = root.filePath(QStringLiteral("source.bin"));
    const QString encrypted = root.filePath(QStringLiteral("source.enc"));
    const QString decrypted = root.filePath(QStringLiteral("source.plain"));
    writeSource(source);

    const QString fetched = root.filePath(QStringLiteral("fetched.enc"));
    const QString receivedDir = runTask(receiver.attachmentsDir());
    const auto nothing = [] {};
    QByteArray key;
    AttachmentRecord record;

    Measure rawEncrypt{nothing,
                       [&] { key = runTask(encryptFile(source, encrypted), kStepTimeout); }};
    Measure rawDecrypt{[&] { QFile::remove(decrypted); },
                       [&] { runTask(decryptFile(encrypted, decrypted, key), kStepTimeout); }};
    Measure upload{nothing, [&] {
                       record = runTask(sender.uploadAttachment(
                                            source, QStringLiteral("application/octet-stream")),
                                        kStepTimeout);
                   }};
    Measure download{[&] {
                         QDir(receivedDir).removeRecursively();
                         runTask(receiver.attachmentsDir());
                     },
                     [&] { runTask(receiver.decryptedAttachment(record), kStepTimeout); }};
    Measure put{nothing, [&] {
                    const UploadTarget target =
                        runTask(sender.api().requestUploadUrl(QFileInfo(encrypted).size()));
                    runTask(sender.api().uploadToUrl(target.url, encrypted), kStepTimeout);
                }};
    Measure get{
        [&] { QFile::remove(fetched); },
        [&] { runTask(receiver.api().downloadToFile(record.storageKey, fetched), kStepTimeout); }};
    // Rounds interleave the pipeline with what it is compared to, so both see the same machine.
    for (int i = 0; i < kRounds; ++i) {
        for (Measure *measure : {&rawEncrypt, &upload, &put, &rawDecrypt, &download, &get})
            measure->run();
    }

    printRate("attachment_raw_encrypt_mib_per_s", rawEncrypt.best);
    printRate("attachment_raw_decrypt_mib_per_s", rawDecrypt.best);
    printRate("attachment_put_transfer_mib_per_s", put.best);
    printRate("attachment_get_transfer_mib_per_s", get.best);
    printRate("attachment_upload_mib_per_s", upload.best);
    printRate("attachment_download_mib_per_s", download.best);
    printRatio("attachment_upload_vs_raw_encrypt", upload.best / rawEncrypt.best);
    printRatio("attachment_download_vs_raw_decrypt", download.best / rawDecrypt.best);
    return 0;
}
