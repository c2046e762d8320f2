// Cost of sequences in the frame loop. Resume: one component runs N sequences that each wait
// for the next frame in a loop; one frame of the engine divided by N is the cost of a resume.
// The baseline is the plain way to do the same per-frame bookkeeping: a component calling N
// std::function callbacks from its OnFrame, in the same engine frame. Start: starting a
// sequence that waits one frame (the body runs to its first wait), against registering a
// std::function callback in a list. Also counts heap allocations per resume and per start in
// the steady state (the coroutine frames come from a recycling pool: the goal is 0).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "platform/engine/Engine.h"
#include "platform/sequence/Sequence.h"

namespace {

using namespace gym;

// Runs `sequences` endless loops, each counting one tick per frame.
class Looper : public ComponentOf<Looper> {
public:
    static constexpr std::string_view kTypeName = "Looper";

    int32_t sequences = 0; ///< loops begun at start-up. [>= 0]

    void OnStart() override {
        for (int32_t i = 0; i < sequences; ++i) StartSequence(*this, Loop());
    }

    int64_t Ticks() const { return m_ticks; }

private:
    Sequence Loop() {
        for (;;) {
            ++m_ticks;
            co_await NextFrame();
        }
    }

    int64_t m_ticks = 0;
};

// The same bookkeeping without sequences: `callbacks` functions called from OnFrame.
class CallbackLooper : public ComponentOf<CallbackLooper> {
public:
    static constexpr std::string_view kTypeName = "CallbackLooper";

    int32_t callbacks = 0; ///< callbacks registered at start-up. [>= 0]

    void OnStart() override {
        m_callbacks.reserve(static_cast<size_t>(callbacks));
        for (int32_t i = 0; i < callbacks; ++i) m_callbacks.emplace_back([this] { ++m_ticks; });
    }
    void OnFrame() override {
        for (const auto& callback : m_callbacks) callback();
    }

    int64_t Ticks() const { return m_ticks; }

private:
    std::vector<std::function<void()>> m_callbacks;
    int64_t                            m_ticks = 0;
};

// Starts short sequences on request: each waits one frame, counts a tick and ends.
class Starter : public ComponentOf<Starter> {
public:
    static constexpr std::string_view kTypeName = "Starter";

    void Begin() { StartSequence(*this, Once()); }

    int64_t Ticks() const { return m_ticks; }

private:
    Sequence Once() {
        co_await NextFrame();
        ++m_ticks;
    }

    int64_t m_ticks = 0;
};

constexpr int kStartBatch = 1000;

// An engine with a scene of one object carrying a component of type T.
template <class T>
struct Bench {
    Engine       engine;
    Scene&       scene     = engine.NewScene("Bench");
    SceneObject& object    = scene.CreateObject("Runner");
    T&           component = object.Add<T>();
};

void SequenceResume(benchmark::State& state) {
    Bench<Looper> b;
    const int32_t n       = static_cast<int32_t>(state.range(0));
    b.component.sequences = n;
    b.engine.Step(); // start-up: every loop runs to its first wait
    const int64_t before = b.component.Ticks();
    for (auto _ : state) b.engine.Step();
    if (b.component.Ticks() - before != static_cast<int64_t>(state.iterations()) * n) {
        state.SkipWithError("not every sequence resumed once per frame");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void CallbackFrame(benchmark::State& state) {
    Bench<CallbackLooper> b;
    const int32_t         n = static_cast<int32_t>(state.range(0));
    b.component.callbacks   = n;
    b.engine.Step(); // start-up, and the first round of calls
    const int64_t before = b.component.Ticks();
    for (auto _ : state) b.engine.Step();
    if (b.component.Ticks() - before != static_cast<int64_t>(state.iterations()) * n) {
        state.SkipWithError("not every callback ran once per frame");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

// One iteration starts a batch; the frame that ends the batch is not timed.
void SequenceStart(benchmark::State& state) {
    Bench<Starter> b;
    b.engine.Step();
    for (auto _ : state) {
        for (int i = 0; i < kStartBatch; ++i) b.component.Begin();
        state.PauseTiming();
        b.engine.Step();
        state.ResumeTiming();
    }
    if (b.component.Ticks() != static_cast<int64_t>(state.iterations()) * kStartBatch ||
        b.engine.Sequences().RunningCount() != 0) {
        state.SkipWithError("not every started sequence ran to its end");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStartBatch);
}

void CallbackStart(benchmark::State& state) {
    int64_t                            ticks = 0;
    std::vector<std::function<void()>> pending;
    pending.reserve(kStartBatch);
    for (auto _ : state) {
        for (int i = 0; i < kStartBatch; ++i) pending.emplace_back([&ticks] { ++ticks; });
        state.PauseTiming();
        for (const auto& callback : pending) callback();
        pending.clear();
        state.ResumeTiming();
    }
    if (ticks != static_cast<int64_t>(state.iterations()) * kStartBatch) {
        state.SkipWithError("not every registered callback ran");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStartBatch);
}

constexpr int kLoopCounts[] = {1000, 10000};

// Heap allocations per resume and per start once the pools and slot arrays are warm.
struct Allocations {
    double perResume = 0.0;
    double perStart  = 0.0;
};

Allocations CountAllocations() {
    constexpr int kFrames = 100;
    Bench<Looper> b;
    b.component.sequences = 1000;
    Starter& starter      = b.object.Add<Starter>();
    b.engine.Advance(3);
    for (int i = 0; i < kStartBatch; ++i) starter.Begin(); // warms the pool and the slots
    b.engine.Step();

    Allocations result;
    uint64_t    before = bench::AllocationCount();
    b.engine.Advance(kFrames);
    result.perResume = static_cast<double>(bench::AllocationCount() - before) /
                       (static_cast<double>(kFrames) * b.component.sequences);

    before = bench::AllocationCount();
    for (int i = 0; i < kStartBatch; ++i) starter.Begin();
    result.perStart = static_cast<double>(bench::AllocationCount() - before) / kStartBatch;
    b.engine.Step();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    for (const int n : kLoopCounts) {
        const std::string suffix = "_" + std::to_string(n);
        for (auto* b : {benchmark::RegisterBenchmark(("sequence_resume" + suffix).c_str(), SequenceResume),
                        benchmark::RegisterBenchmark(("function_call" + suffix).c_str(), CallbackFrame)}) {
            b->Arg(n)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
        }
    }
    for (auto* b : {benchmark::RegisterBenchmark("sequence_start", SequenceStart),
                    benchmark::RegisterBenchmark("function_register", CallbackStart)}) {
        b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Per item, in nanoseconds: resumes per frame, starts per batch.
    const auto perItem = [&](const std::string& name, int items) -> std::optional<double> {
        const auto seconds = reporter.MedianSeconds(name);
        return seconds ? std::optional<double>(*seconds * 1e9 / items) : std::nullopt;
    };
    const auto printPair = [](const std::string& ours, const std::string& baseline, std::optional<double> o,
                              std::optional<double> t) {
        if (o) bench::PrintValue(ours, *o, "ns");
        if (t) bench::PrintValue(baseline, *t, "ns");
        if (o && t) bench::PrintOver(ours, baseline, *o, *t);
    };
    for (const int n : kLoopCounts) {
        const std::string suffix = "_" + std::to_string(n);
        printPair("sequence_resume" + suffix, "function_call" + suffix,
                  perItem("sequence_resume" + suffix, n), perItem("function_call" + suffix, n));
    }
    printPair("sequence_start", "function_register", perItem("sequence_start", kStartBatch),
              perItem("function_register", kStartBatch));

    const Allocations allocations = CountAllocations();
    bench::PrintValue("sequence_resume_allocs", allocations.perResume, "allocs/resume");
    bench::PrintValue("sequence_start_allocs", allocations.perStart, "allocs/start");
    return reporter.AnyFailed() ? 1 : 0;
}
