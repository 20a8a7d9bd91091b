// One three-way merge of a layout with 500 chats in 10 islands (and a solo island of 20 chats
// for yourself), 5 pinned and 40 muted chats, changed on both sides since the base: the islands,
// the pinned and the muted chats merged, as one pass of the layout sync does.
#include "app/chats/layout/layout_merge.h"
#include "bench_report.h"

namespace {

using namespace kiveta;

constexpr int kChats = 500;
constexpr int kIslands = 10;

QString chatId(int i)
{
    return QStringLiteral("chat-%1").arg(i, 4, 10, QLatin1Char('0'));
}

struct Sides
{
    IslandLayout baseIslands, localIslands, remoteIslands;
    PinnedMuted basePinned, localPinned, remotePinned;
};

Sides sides()
{
    Sides s;
    for (int i = 0; i < kIslands; ++i)
        s.baseIslands.islands.append(
            Island{QStringLiteral("isl%1").arg(i), QStringLiteral("Остров %1").arg(i),
                   i % 3 ? std::nullopt : std::optional(QStringLiteral("🌴")), false, false});
    s.baseIslands.islands.append(
        Island{QStringLiteral("solo"), IslandLayout::kSoloTitle, std::nullopt, false, true});
    for (int i = 0; i < kChats; ++i)
        s.baseIslands.chats.insert(chatId(i), QStringLiteral("isl%1").arg(i % kIslands));
    for (int i = 0; i < 20; ++i)
        s.baseIslands.soloChats.insert(QStringLiteral("notes-%1").arg(i),
                                       SoloChatEntry{QStringLiteral("Заметки %1").arg(i), {}});
    for (int i = 0; i < 5; ++i)
        s.basePinned.pinned.add(chatId(i * 7));
    for (int i = 0; i < 40; ++i)
        s.basePinned.muted.add(chatId(i * 11));

    // Here: an island renamed, 30 chats moved, one chat pinned instead of another.
    s.localIslands = s.baseIslands;
    s.localIslands.islands[2] = s.localIslands.islands[2].withTitle(QStringLiteral("Дача"), {});
    for (int i = 0; i < 30; ++i)
        s.localIslands.chats.insert(chatId(i * 13),
                                    QStringLiteral("isl%1").arg((i + 1) % kIslands));
    s.localPinned = s.basePinned;
    s.localPinned.pinned.remove(chatId(0));
    s.localPinned.pinned.add(chatId(100));

    // There: an island removed with its chats, another added, 20 chats moved, 10 more muted.
    s.remoteIslands = s.baseIslands;
    s.remoteIslands.islands.removeAt(5);
    s.remoteIslands.islands.append(
        Island{QStringLiteral("isl-new"), QStringLiteral("Новый"), std::nullopt, false, false});
    OrderedMap<QString> chats;
    for (const auto &[chat, island] : s.remoteIslands.chats)
        if (island != QStringLiteral("isl5"))
            chats.insert(chat, island);
    for (int i = 0; i < 20; ++i)
        chats.insert(chatId(i * 17 + 3), QStringLiteral("isl-new"));
    s.remoteIslands.chats = chats;
    s.remotePinned = s.basePinned;
    for (int i = 0; i < 10; ++i)
        s.remotePinned.muted.add(chatId(400 + i));
    return s;
}

void mergeLayout500(benchmark::State &state)
{
    const Sides s = sides();
    for (auto _ : state) {
        IslandMergeResult islands =
            mergeIslandLayouts({}, s.baseIslands, false, s.localIslands, s.remoteIslands);
        PinnedMutedMergeResult pinned =
            mergePinnedMuted(s.basePinned, s.localPinned, s.remotePinned);
        if (!islands.pending || !pinned.pending || islands.merged.islands.size() != kIslands + 1)
            state.SkipWithError("the layout merged differently");
        benchmark::DoNotOptimize(islands);
        benchmark::DoNotOptimize(pinned);
    }
}
BENCHMARK(mergeLayout500)->Repetitions(kiveta::bench::BenchReport::kRounds);

} // namespace

int main(int argc, char **argv)
{
    kiveta::bench::BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    kiveta::bench::BenchReport::line("layout_merge_500_ms",
                                     report.seconds("mergeLayout500") * 1000.0, "ms", "<", 5);
    return 0;
}
