// BenchReport: what the benchmark programs share for their output. Every result is printed as
// one line `BENCH <name> <value> <unit>`, and a comparison with a baseline measured in the same
// run as `BENCH <name>_ratio <baseline / ours> x` (above 1: ours is cheaper). Google
// Benchmark's table goes to standard error, so standard output carries the BENCH lines only.
#pragma once

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

namespace gym::bench {

// One frame at 60 frames per second, in microseconds.
constexpr double kFrameBudgetUs = 16667.0;

inline void PrintValue(std::string_view name, double value, std::string_view unit) {
    std::printf("BENCH %.*s %.2f %.*s\n", static_cast<int>(name.size()), name.data(), value,
                static_cast<int>(unit.size()), unit.data());
}

// `baseline` and `ours` are costs in the same unit.
inline void PrintRatio(std::string_view name, double baseline, double ours) {
    if (ours <= 0.0) return;
    std::printf("BENCH %.*s_ratio %.2f x\n", static_cast<int>(name.size()), name.data(), baseline / ours);
}

// Shows the usual table on standard error and keeps the median real time of each benchmark
// that was run with repetitions, in seconds per iteration.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) { SetOutputStream(&std::cerr); }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) m_failed = true;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    // None when the benchmark was filtered out or failed.
    std::optional<double> MedianSeconds(const std::string& name) const {
        const auto it = m_medians.find(name);
        return it == m_medians.end() ? std::nullopt : std::optional<double>(it->second);
    }
    bool AnyFailed() const { return m_failed; }

private:
    std::map<std::string, double> m_medians;
    bool                          m_failed = false;
};

} // namespace gym::bench
