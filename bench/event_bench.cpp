// Cost of one raise of an event with 1, 8 and 64 listeners: our event against
// boost::signals2 with the same listeners, measured in the same run. Prints the usual table,
// then `BENCH <name> <value> <unit>` lines (medians of the repetitions) and, per listener
// count, `event_raise_N_times_faster_than_signals2`: the signals2 cost over ours (goal: at
// least 5).
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include "platform/events/Event.h"
#include "platform/scene/Component.h"

namespace {

using gym::Event;

class Counter : public gym::ComponentOf<Counter> {
public:
    static constexpr std::string_view kTypeName = "Counter";

    void Take(int32_t amount) { total += amount; }

    int64_t total = 0;
};

std::vector<std::unique_ptr<Counter>> MakeCounters(int count) {
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < count; ++i) counters.push_back(std::make_unique<Counter>());
    return counters;
}

int64_t Total(const std::vector<std::unique_ptr<Counter>>& counters) {
    int64_t total = 0;
    for (const auto& c : counters) total += c->total;
    return total;
}

void OurRaise(benchmark::State& state) {
    const auto     counters = MakeCounters(static_cast<int>(state.range(0)));
    Event<int32_t> paid;
    for (const auto& c : counters) paid.Add<&Counter::Take>(c.get());
    int32_t amount = 1;
    for (auto _ : state) {
        paid.Raise(amount);
        benchmark::DoNotOptimize(amount);
    }
    benchmark::DoNotOptimize(Total(counters));
}

void Signals2Raise(benchmark::State& state) {
    const auto                             counters = MakeCounters(static_cast<int>(state.range(0)));
    boost::signals2::signal<void(int32_t)> paid;
    for (const auto& c : counters) {
        Counter* target = c.get();
        paid.connect([target](int32_t amount) { target->Take(amount); });
    }
    int32_t amount = 1;
    for (auto _ : state) {
        paid(amount);
        benchmark::DoNotOptimize(amount);
    }
    benchmark::DoNotOptimize(Total(counters));
}

constexpr int kListenerCounts[] = {1, 8, 64};

// Keeps the console table and remembers the median of each benchmark, in nanoseconds.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the BENCH lines that follow the table must start their lines.
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    for (const int n : kListenerCounts) {
        const std::string suffix = "_" + std::to_string(n);
        for (auto* b : {benchmark::RegisterBenchmark(("event_raise" + suffix).c_str(), OurRaise),
                        benchmark::RegisterBenchmark(("signals2_raise" + suffix).c_str(), Signals2Raise)}) {
            b->Arg(n)->Unit(benchmark::kNanosecond)->Repetitions(7)->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const int n : kListenerCounts) {
        const std::string ours   = "event_raise_" + std::to_string(n);
        const std::string theirs = "signals2_raise_" + std::to_string(n);
        const auto        o      = reporter.medians.find(ours);
        const auto        t      = reporter.medians.find(theirs);
        if (o == reporter.medians.end() || t == reporter.medians.end()) continue; // filtered out
        std::printf("BENCH %s %.2f ns\n", ours.c_str(), o->second);
        std::printf("BENCH %s %.2f ns\n", theirs.c_str(), t->second);
        if (o->second > 0.0) {
            std::printf("BENCH %s_times_faster_than_signals2 %.2f x\n", ours.c_str(), t->second / o->second);
        }
    }
    return 0;
}
