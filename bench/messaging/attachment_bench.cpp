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
// other, so even a transfer as fast as the cipher would leave it at half the native rate; it
// should keep at least 0.3 of it (a transfer at three quarters of the cipher's speed), and never
// fall below a rate that sends a large file in seconds.
constexpr double kMinRatio = 0.3;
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

// MiB/s of the fastest of the rounds; `prepare` runs before each round, untimed.
double bestRate(const std::function<void()> &prepare, const std::function<void()> &round)
{
    double best = 0;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        round();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        best = std::max(best, double(kFileBytes) / kMiB / seconds);
    }
    return best;
}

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
    const auto nothing = [] {};

    QByteArray key;
    const double rawEncrypt =
        bestRate(nothing, [&] { key = runTask(encryptFile(source, encrypted), kStepTimeout); });
    const double rawDecrypt =
        bestRate([&] { QFile::remove(decrypted); },
                 [&] { runTask(decryptFile(encrypted, decrypted, key), kStepTimeout); });

    AttachmentRecord record;
    const double upload = bestRate(nothing, [&] {
        record =
            runTask(sender.uploadAttachment(source, QStringLiteral("application/octet-stream")),
                    kStepTimeout);
    });
    const QString receivedDir = runTask(receiver.attachmentsDir());
    const double download = bestRate(
        [&] {
            QDir(receivedDir).removeRecursively();
            runTask(receiver.attachmentsDir());
        },
        [&] { runTask(receiver.decryptedAttachment(record), kStepTimeout); });

    const double putOnly = bestRate(nothing, [&] {
        const UploadTarget target =
            runTask(sender.api().requestUploadUrl(QFileInfo(encrypted).size()));
        runTask(sender.api().uploadToUrl(target.url, encrypted), kStepTimeout);
    });
    const QString fetched = root.filePath(QStringLiteral("fetched.enc"));
    const double getOnly = bestRate(
        [&] { QFile::remove(fetched); },
        [&] { runTask(receiver.api().downloadToFile(record.storageKey, fetched), kStepTimeout); });
    printRate("attachment_put_transfer_mib_per_s", putOnly);
    printRate("attachment_get_transfer_mib_per_s", getOnly);
    printRate("attachment_raw_encrypt_mib_per_s", rawEncrypt);
    printRate("attachment_raw_decrypt_mib_per_s", rawDecrypt);
    printRate("attachment_upload_mib_per_s", upload);
    printRate("attachment_download_mib_per_s", download);
    printRatio("attachment_upload_vs_raw_encrypt", upload / rawEncrypt);
    printRatio("attachment_download_vs_raw_decrypt", download / rawDecrypt);
    return 0;
}
