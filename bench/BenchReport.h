// BenchReport: what the benchmark programs share for their output. Every result is printed as
// one line `BENCH <name> <value> <unit>`. A comparison with a baseline measured in the same run
// says in its name which way is better:
//   `<ours>_over_<baseline>`           ours / baseline: a cost ratio, larger is worse
//   `<ours>_times_faster_than_<base>`  baseline / ours: larger is better
//   `<ours>_times_under_<limit>`       limit / ours (a budget or goal): larger is better
// Google Benchmark's table goes to standard error, so standard output carries the BENCH lines
// only.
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

namespace detail {
inline void PrintJoined(std::string_view a, std::string_view link, std::string_view b, double value) {
    std::printf("BENCH %.*s_%.*s_%.*s %.2f x\n", static_cast<int>(a.size()), a.data(),
                static_cast<int>(link.size()), link.data(), static_cast<int>(b.size()), b.data(), value);
}
} // namespace detail

// The costs below are in one unit for both sides.

// `<ours>_over_<baseline>`: ours / baseline, larger is worse.
inline void PrintOver(std::string_view ours, std::string_view baseline, double oursCost,
                      double baselineCost) {
    if (baselineCost <= 0.0) return;
    detail::PrintJoined(ours, "over", baseline, oursCost / baselineCost);
}

// `<ours>_times_faster_than_<baseline>`: baseline / ours, larger is better.
inline void PrintTimesFaster(std::string_view ours, std::string_view baseline, double oursCost,
                             double baselineCost) {
    if (oursCost <= 0.0) return;
    detail::PrintJoined(ours, "times_faster_than", baseline, baselineCost / oursCost);
}

// `<ours>_times_under_<limit>`: limit / ours, larger is better (at least 1: within the limit).
inline void PrintTimesUnder(std::string_view ours, std::string_view limit, double oursCost,
                            double limitCost) {
    if (oursCost <= 0.0) return;
    detail::PrintJoined(ours, "times_under", limit, limitCost / oursCost);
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
