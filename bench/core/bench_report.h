// Collects the time per iteration of every benchmark run, so a benchmark's main can print its
// figures as BENCH lines after the runs, ratios measured side by side in the same process.
// A name registered several times (rounds interleaved with what it is compared to) keeps its
// fastest run, which is the least disturbed by other work on the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kiveta::bench {

class BenchReport : public benchmark::ConsoleReporter
{
public:
    // Plain output: colour codes would run into the BENCH lines.
    BenchReport()
        : benchmark::ConsoleReporter(OO_None)
    {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto [it, added] = m_seconds.emplace(run.run_name.function_name, seconds);
            if (!added && seconds < it->second)
                it->second = seconds;
            m_rounds[run.run_name.function_name].push_back(seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of the named run's fastest round; 0 when it did not run.
    double seconds(const std::string &name) const
    {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }
    // Seconds per iteration of every round of the named run, in the order they ran.
    std::vector<double> rounds(const std::string &name) const
    {
        auto it = m_rounds.find(name);
        return it == m_rounds.end() ? std::vector<double>() : it->second;
    }
    // The ratio of two runs round by round (rounds interleaved, so each pair saw the same
    // machine), printed as supporting detail for the spread.
    void printRoundRatios(const std::string &name, const std::string &reference) const
    {
        const std::vector<double> measured = rounds(name);
        const std::vector<double> floor = rounds(reference);
        std::printf("%s / %s per round:", name.c_str(), reference.c_str());
        for (std::size_t i = 0; i < measured.size() && i < floor.size(); ++i)
            std::printf(" %.2f", floor[i] > 0 ? measured[i] / floor[i] : 0.0);
        std::printf("\n");
    }
    // The median of those round-by-round ratios: on a shared machine each pair saw the same
    // load, which the fastest round of each alone does not ensure.
    double medianRoundRatio(const std::string &name, const std::string &reference) const
    {
        const std::vector<double> measured = rounds(name);
        const std::vector<double> floor = rounds(reference);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < measured.size() && i < floor.size(); ++i) {
            if (floor[i] > 0)
                ratios.push_back(measured[i] / floor[i]);
        }
        if (ratios.empty())
            return 0;
        std::sort(ratios.begin(), ratios.end());
        const std::size_t middle = ratios.size() / 2;
        return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    }
    // A call measured in rounds interleaved with its hand-off floor: prints the fastest round of
    // each and, round by round, the ratios of `call` and of `variant` to the floor, with the
    // median for `variant`; gives the median ratio of `call` to the floor.
    double reportAgainstFloor(const std::string &call, const std::string &variant,
                              const std::string &floor) const
    {
        const double trip = seconds(call);
        const double fastestFloor = seconds(floor);
        std::printf("fastest rounds: floor %s %.3f us, %s %.3f us (ratio %.2f)\n", floor.c_str(),
                    fastestFloor * 1e6, call.c_str(), trip * 1e6,
                    fastestFloor > 0 ? trip / fastestFloor : 0.0);
        printRoundRatios(call, floor);
        printRoundRatios(variant, floor);
        std::printf("%s against the floor, median of the rounds: %.2f\n", variant.c_str(),
                    medianRoundRatio(variant, floor));
        return medianRoundRatio(call, floor);
    }
    static void line(const char *name, double value, const char *unit, const char *op,
                     double target)
    {
        std::printf("BENCH %s %.3f %s target %s %g\n", name, value, unit, op, target);
    }

    static constexpr int kRounds = 5;
    // Against a hand-off floor, more rounds: the floor swings with every other process's wake-ups.
    static constexpr int kHandoffRounds = 9;

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, std::vector<double>> m_rounds;
};

// Runs every registered benchmark with `report` collecting the figures.
inline void runBenchmarks(int argc, char **argv, BenchReport &report)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
}

} // namespace kiveta::bench
