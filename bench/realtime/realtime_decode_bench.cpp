// Realtime notices per second through the whole receiving path short of the socket: the
// Socket.IO packet is parsed from the frame's text and its payload decoded into a record.
#include "app/server/realtime/realtime_event_decoder.h"
#include "app/server/realtime/socket_io_packet.h"
#include "bench_report.h"

#include <string>
#include <vector>

using kiveta::bench::BenchReport;

namespace {

// A mix as a busy trip chat sends it: mostly new messages, some receipts and live places.
const std::vector<std::string> kFrames = {
    R"(2/realtime,["message:new",{"groupId":"0f3a9c1b2d4e5f60718293a4b5c6d7e8","seq":1841}])",
    R"(2/realtime,["message:new",{"groupId":"0f3a9c1b2d4e5f60718293a4b5c6d7e8","seq":1842,"silent":true}])",
    R"(2/realtime,["receipt:read",{"groupId":"0f3a9c1b2d4e5f60718293a4b5c6d7e8","deviceId":"a1b2c3d4e5f60718293a4b5c6d7e8f90","epoch":12,"mode":"epoch","sealed":"q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJCrze8SNFZ4kA==","sentAt":"2026-12-31T09:00:00.000Z","revision":7}])",
    R"(2/realtime,["place:live",{"groupId":"0f3a9c1b2d4e5f60718293a4b5c6d7e8","senderDeviceId":"a1b2c3d4e5f60718293a4b5c6d7e8f90","epoch":12,"sealed":"q83vEjRWeJCrze8SNFZ4kKvN7xI0VniQq83vEjRWeJCrze8SNFZ4kA==","sentAt":"2026-12-31T09:00:00.000Z","until":"2026-12-31T10:00:00.000Z"}])",
    R"(2/realtime,["message:deleted",{"groupId":"0f3a9c1b2d4e5f60718293a4b5c6d7e8","seq":1790}])",
    R"(2/realtime,["group:updated",{"groupId":"0f3a9c1b2d4e5f60718293a4b5c6d7e8"}])",
    R"(2/realtime,["layout:changed",{"version":44}])",
    R"(2/realtime,["message:new",{"groupId":"77aa9c1b2d4e5f60718293a4b5c6d7e8","seq":90}])",
};

// One iteration decodes all eight frames, so its time is the cost of eight notices, not of one.
void decodeNotices(benchmark::State &state)
{
    std::size_t decoded = 0;
    for (auto _ : state) {
        for (const std::string &frame : kFrames) {
            const auto packet = kiveta::decodeSocketIoPacket(frame);
            const auto &args = *packet->data;
            // The event name is read by reference from the parsed array, so no string copy is
            // added to the measured work. Element 0 is the name and element 1 its payload.
            auto record =
                kiveta::decodeRealtimeEvent(args[0].get_ref<const std::string &>(), args[1]);
            // Adds one for a decoded record and nothing for an empty result, which the check after
            // the loop relies on.
            decoded += record.has_value();
            // Keeps the compiler from dropping the decoding because nobody reads the record.
            benchmark::DoNotOptimize(record);
        }
    }
    // Checked once, outside the timed loop: 1000 iterations must give 8000 records, and a single
    // missing one turns the run into an error.
    if (decoded != state.iterations() * kFrames.size())
        state.SkipWithError("a notice did not decode");
    state.SetItemsProcessed(std::int64_t(state.iterations() * kFrames.size()));
}
BENCHMARK(decodeNotices);

} // namespace

int main(int argc, char **argv)
{
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    const double seconds = report.seconds("decodeNotices");
    // The seconds are taken as the time of one pass over the frames: 80 microseconds for eight
    // gives 100000 events/s, and the target allows 160. A time of zero prints 0.0, which misses
    // the target, instead of dividing by zero.
    BenchReport::line("realtime_decode_events_per_s",
                      seconds > 0 ? double(kFrames.size()) / seconds : 0.0, "events/s",
                      ">=", 50000);
    return 0;
}
