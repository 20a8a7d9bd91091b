// The history store: inserting 100,000 messages one append at a time, and reading a page.
#include "bench_report.h"
#include "store/message_log.h"

#include <sodium.h>
#include <unistd.h>

#include <filesystem>

using kiveta::bench::BenchReport;
using kiveta::core::Bytes;
using kiveta::core::LogEntry;
using kiveta::core::LogPage;
using kiveta::core::MessageLog;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMessages = 100000;
// insert writes the file and the two read benchmarks open it again, so all three have to use this
// same key.
const Bytes kKey(32, 0x81);
fs::path gFolder;

// Builds the entry from seq alone, so each run stores the same data. The flag after the device
// name is true for every third message, and the time grows by one per message.
LogEntry message(std::uint64_t seq)
{
    std::string payload = R"({"type":"text","text":"a message of ordinary length, number )" +
                          std::to_string(seq) + R"(","replyTo":null})";
    return LogEntry{"group-1",
                    seq,
                    "device-1",
                    seq % 3 == 0,
                    1700000000000 + std::int64_t(seq),
                    true,
                    Bytes(payload.begin(), payload.end()),
                    false};
}

// Opening the log, building the messages and closing the log are timed along with the appends.
// Each iteration takes a new file name, so it starts from an empty history; the first,
// history_0.bin, stays behind for readPage and latest.
void insert(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        fs::path path = gFolder / ("history_" + std::to_string(round++) + ".bin");
        MessageLog log(path.string(), kKey);
        for (std::uint64_t seq = 1; seq <= kMessages; ++seq)
            log.append(message(seq));
    }
}

void readPage(benchmark::State &state)
{
    MessageLog log((gFolder / "history_0.bin").string(), kKey);
    // A cursor in the middle of the chat.
    LogPage page = log.readSince("group-1", {});
    // These steps run before the clock starts. With pages of 50, as the benchmark's name has it,
    // 1001 reads pass 50,050 of the 100,000 messages.
    for (int i = 0; i < 1000; ++i)
        page = log.readSince("group-1", page.cursor);
    for (auto _ : state) {
        // The cursor is not moved on, so each iteration reads the same page.
        LogPage next = log.readSince("group-1", page.cursor);
        benchmark::DoNotOptimize(next.entries.data());
    }
}

void latest(benchmark::State &state)
{
    MessageLog log((gFolder / "history_0.bin").string(), kKey);
    for (auto _ : state) {
        auto entries = log.latest("group-1", 50);
        benchmark::DoNotOptimize(entries.data());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0)
        return 1;
    gFolder = fs::temp_directory_path() / ("kiveta_bench_history_" + std::to_string(getpid()));
    fs::create_directories(gFolder);
    // Has to be registered before the two readers, which open the file it writes. One iteration
    // already covers all 100,000 appends.
    benchmark::RegisterBenchmark("history_insert_100k", insert)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("history_read_page_50", readPage)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("history_latest_50", latest)->Unit(benchmark::kMicrosecond);
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    // An iteration is the whole insertion, so this is the total time: 1.5 s would mean 15 us per
    // append.
    BenchReport::line("history_insert_100k", report.seconds("history_insert_100k"), "s", "<", 2);
    BenchReport::line("history_read_page_50", report.seconds("history_read_page_50") * 1000, "ms",
                      "<", 1);
    BenchReport::line("history_latest_50", report.seconds("history_latest_50") * 1000, "ms", "<",
                      1);
    fs::remove_all(gFolder);
    return 0;
}
