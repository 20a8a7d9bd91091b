// Collects the time per iteration of every benchmark run, so a benchmark's main can print its
// figures as BENCH lines after the runs, ratios measured side by side in the same process.
// A name registered several times (rounds interleaved with what it is compared to) keeps its
// fastest run, which is the least disturbed by other work on the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of the named run's fastest round; 0 when it did not run.
    double seconds(const std::string &name) const
    {
        auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }
    static void line(const char *name, double value, const char *unit, const char *op,
                     double target)
    {
        std::printf("BENCH %s %.3f %s target %s %g\n", name, value, unit, op, target);
    }

    static constexpr int kRounds = 5;

private:
    std::map<std::string, double> m_seconds;
};

// Runs every registered benchmark with `report` collecting the figures.
inline void runBenchmarks(int argc, char **argv, BenchReport &report)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
}

} // namespace kiveta::bench
