// Restore of 10,000 archived messages in 10 chats on the local backend, as a fresh device runs it
// on its first start: the listing page by page, every entry downloaded, opened with the archive
// key, decoded and added to an empty history, with the progress handed to the caller. Prints the
// messages restored per second of the best of a few rounds, each into a history of its own.
#include "app/bridge/native_core_test_support.h"
#include "app/messaging/archive/archive_controller.h"
#include "app/messaging/archive/archive_test_support.h"
#include "app/testing/run_task.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

constexpr int kChats = 10;
constexpr int kPerChat = 1000;
constexpr int kMessages = kChats * kPerChat;
constexpr int kRounds = 3;
constexpr qsizetype kWritesAtOnce = 16;

QCoro::Task<void> fillArchive(std::shared_ptr<const ArchiveWriter> writer)
{
    QList<Message> messages;
    for (int chat = 0; chat < kChats; ++chat)
        messages << kiveta::testing::textMessages(QStringLiteral("chat-%1").arg(chat), 1, kPerChat);
    for (qsizetype first = 0; first < messages.size(); first += kWritesAtOnce) {
        std::vector<QCoro::Task<bool>> writes;
        for (qsizetype i = first; i < std::min(messages.size(), first + kWritesAtOnce); ++i)
            writes.push_back(writer->write(messages[i]));
        for (QCoro::Task<bool> &write : writes)
            if (!co_await std::move(write))
                throw std::runtime_error("an archive write was refused");
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The native core of this build, where the test support looks for it.
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    QApplication app(argc, argv);
    kiveta::testing::BackendFixture backend;
    kiveta::testing::ArchiveDevice device(backend, backend.registerAccount().session);
    runTask(fillArchive(device.writer), std::chrono::minutes(5));

    double best = 0;
    qint64 lastProgress = 0;
    int progressCalls = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A history and flags of its own each round: the restore runs as on a fresh device.
        const QString account = device.signedIn.userId();
        AccountMessageStore history(account, device.signedIn.storage(), device.writer);
        ArchiveFlags flags(account, device.signedIn.preferences());
        runTask(
            device.signedIn.preferences().remove(QStringLiteral("archive_restored_") + account));
        ArchiveController controller(history, device.writer, flags, {});
        progressCalls = 0;
        ArchiveProgress progress = [&](qint64 count) {
            lastProgress = count;
            ++progressCalls;
        };
        QElapsedTimer clock;
        clock.start();
        const auto restored =
            runTask(controller.restoreOnFirstStart({}, progress), std::chrono::minutes(5));
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (restored != kMessages || lastProgress != kMessages || !flags.restored())
            throw std::runtime_error("the restore did not bring every message back");
        best = std::max(best, kMessages / seconds);
        std::printf("round %d: %d messages in %.2f s, %d progress reports\n", round + 1, kMessages,
                    seconds, progressCalls);
        runTask(history.wipe());
    }
    std::printf("BENCH archive_restore_messages_per_second %.0f msg/s target >= 1500\n", best);
    return 0;
}
