// A 100 MiB attachment through the whole pipeline on the local backend over loopback: encrypted
// and uploaded by one device, downloaded and decrypted by another. Each direction is compared
// with a bare upload (or download) of the same number of bytes to the same backend, and with the
// native file encryption (or decryption) of the same file alone, all measured in interleaved
// rounds of the same run. Rates count the fastest round; the ratios to the bare transfers are the
// median of the round-by-round ratios, each pair having seen the same machine.
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/attachments/attachment_store.h"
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
#include <vector>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kFileBytes = 100 * kMiB;
constexpr int kRounds = 5;
constexpr auto kStepTimeout = std::chrono::minutes(2);

// Against the native cipher alone: the transfer into the local backend (a file written by a Node
// process) is the slower step here, so the pipeline should keep at least a quarter of the native
// rate, and never fall below a rate that sends a large file in seconds.
constexpr double kMinRatio = 0.25;
constexpr double kMinMiBPerSecond = 100;
// Against the bare transfer: the cipher runs alongside it, so little more than the transfer's own
// time is spent.
constexpr double kMinBareRatio = 0.8;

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
    std::vector<double> rates = {};

    void run()
    {
        prepare();
        QElapsedTimer clock;
        clock.start();
        round();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        rates.push_back(double(kFileBytes) / kMiB / seconds);
        best = std::max(best, rates.back());
    }
};

// The median of the round-by-round ratios of two figures; the rounds are printed beside it.
double medianRatio(const char *name, const Measure &measured, const Measure &reference)
{
    std::vector<double> ratios;
    std::printf("%s per round:", name);
    for (std::size_t i = 0; i < measured.rates.size() && i < reference.rates.size(); ++i) {
        ratios.push_back(measured.rates[i] / reference.rates[i]);
        std::printf(" %.2f", ratios.back());
    }
    std::printf("\n");
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

void printRate(const char *name, double rate)
{
    std::printf("BENCH %s %.1f MiB/s target >= %.0f\n", name, rate, kMinMiBPerSecond);
}

void printRatio(const char *name, double ratio, double target = kMinRatio)
{
    std::printf("BENCH %s %.2f ratio target >= %.2f\n", name, ratio, target);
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
    printRatio("attachment_upload_vs_bare_put", medianRatio("upload / bare put", upload, put),
               kMinBareRatio);
    printRatio("attachment_download_vs_bare_get", medianRatio("download / bare get", download, get),
               kMinBareRatio);
    return 0;
}
