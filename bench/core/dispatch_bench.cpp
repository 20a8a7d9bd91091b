// A round trip through the C exports with a small argument, against calling the function
// directly and against the machine's floor for a hand-off to another thread and back (a bare
// condition-variable ping-pong), each measured in interleaved rounds of the same run: the reply
// is awaited the way the host's UI thread awaits it, on a condition. The call is a short one,
// which the core runs on the calling thread; a call that goes to a worker is measured beside it.
#include "archive/archive_crypto.h"
#include "bench_report.h"
#include "kiveta_core.h"
#include "kiveta_core_interface.h"
#include "thread_handoff.h"
#include "wire/wire_writer.h"

#include <sodium.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

using kiveta::bench::BenchReport;
using kiveta::core::ArchiveCrypto;
using kiveta::core::Bytes;
using kiveta::core::WireWriter;

namespace {

std::mutex gMutex;
std::condition_variable gArrived;
std::int64_t gRepliedPort = 0;
// Ports stay unique across the benchmark's repeated runs, so no reply is mistaken for another.
std::int64_t gNextPort = 0;
const Bytes kKey(32, 0x71);

bool post(std::int64_t port, void *message)
{
    benchmark::DoNotOptimize(static_cast<KvcReply *>(message)->data[0]);
    {
        std::lock_guard lock(gMutex);
        gRepliedPort = port;
    }
    gArrived.notify_one();
    return true;
}

void callInTurn(benchmark::State &state, kiveta::core_interface::FunctionId function,
                const Bytes &bytes)
{
    for (auto _ : state) {
        std::int64_t port = ++gNextPort;
        auto capacity = std::int32_t(bytes.size());
        std::uint8_t *buffer = kvc_buffer_alloc(capacity);
        std::memcpy(buffer, bytes.data(), bytes.size());
        kvc_dispatch(std::int32_t(function), port, buffer, capacity, capacity);
        std::unique_lock lock(gMutex);
        gArrived.wait(lock, [&] { return gRepliedPort == port; });
    }
}

// A short function, which the core runs on the calling thread.
void roundTrip(benchmark::State &state)
{
    WireWriter args;
    args.writeBytes(kKey);
    args.writeText("g1");
    args.writeUint64(7);
    callInTurn(state, kiveta::core_interface::FunctionId::ArchiveEntryName, args.bytes());
}

// A function that touches the file system, which always runs on a worker: the hop itself.
void workerRoundTrip(benchmark::State &state)
{
    WireWriter args;
    args.writeText("/tmp");
    callInTurn(state, kiveta::core_interface::FunctionId::CheckFile, args.bytes());
}

void direct(benchmark::State &state)
{
    for (auto _ : state) {
        auto name = ArchiveCrypto::entryName(kKey, "g1", 7);
        benchmark::DoNotOptimize(name->data());
    }
}

kiveta::bench::ThreadHandoff *gHandoff = nullptr;

void threadHandoff(benchmark::State &state)
{
    for (auto _ : state)
        gHandoff->roundTrip();
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0)
        return 1;
    kvc_set_post_function(&post);
    kiveta::bench::ThreadHandoff handoff;
    gHandoff = &handoff;
    for (int round = 0; round < BenchReport::kHandoffRounds; ++round) {
        benchmark::RegisterBenchmark("dispatch_round_trip", roundTrip)->MinTime(0.2);
        benchmark::RegisterBenchmark("thread_handoff", threadHandoff)->MinTime(0.2);
        benchmark::RegisterBenchmark("dispatch_worker_round_trip", workerRoundTrip)->MinTime(0.2);
        benchmark::RegisterBenchmark("direct_call", direct)->MinTime(0.1);
    }
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    const double trip = report.seconds("dispatch_round_trip");
    const double call = report.seconds("direct_call");
    const double ratio = report.reportAgainstFloor("dispatch_round_trip",
                                                   "dispatch_worker_round_trip", "thread_handoff");
    BenchReport::line("dispatch_vs_thread_handoff", ratio, "ratio", "<=", 1.3);
    BenchReport::line("dispatch_round_trip_overhead", (trip - call) * 1e6, "us", "<", 20);
    BenchReport::line("dispatch_calls_per_second", trip > 0 ? 1.0 / trip : 0, "calls/s",
                      ">=", 50000);
    kvc_shutdown_callback()(nullptr);
    return 0;
}
