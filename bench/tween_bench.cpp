// Cost of advancing the tweens of one frame: 1000 objects, each moving back and forth under a
// position tween (eased, looping without end), against the 16.67 ms frame budget. Also counts
// heap allocations per advance in the steady state (goal: 0).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"

namespace {

using namespace gym;

constexpr int   kMovers     = 1000;
constexpr float kFrameDelta = 1.0f / 60.0f;

// An engine whose scene has `kMovers` objects, each with its own endless position tween.
struct Movers {
    Engine engine;
    Scene& scene = engine.NewScene("Bench");

    Movers() {
        for (int i = 0; i < kMovers; ++i) {
            SceneObject& mover = scene.CreateObject("Mover");
            const float  x     = static_cast<float>(i % 40);
            const float  z     = static_cast<float>(i / 40);
            mover.SetPosition(Vec3(x, 0.0f, z));
            // Durations differ so the loops do not turn in the same frame.
            Tweens::Move(mover, Vec3(x, 1.5f, z + 2.0f), 0.8f + 0.001f * static_cast<float>(i))
                .SetEase(Ease::InOutQuad)
                .SetLoops(-1, LoopMode::PingPong);
        }
        engine.Step(); // tweens wait for the frame after the one that made them
    }

    // Begins a frame on the clock and advances the tweens alone, as step 8 of a frame does.
    void Advance() {
        engine.Clock().BeginFrame(kFrameDelta);
        engine.Tweens().Advance();
    }
};

void TweenAdvance(benchmark::State& state) {
    Movers     movers;
    const Vec3 start = movers.scene.Root(0)->Position();
    for (auto _ : state) movers.Advance();
    if (movers.engine.Tweens().ActiveCount() != kMovers ||
        (state.iterations() > 1 && movers.scene.Root(0)->Position() == start)) {
        state.SkipWithError("the tweens did not move their objects");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMovers);
}

double AllocationsPerAdvance() {
    constexpr int kFrames = 600;
    Movers        movers;
    for (int i = 0; i < 10; ++i) movers.Advance();
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kFrames; ++i) movers.Advance();
    return static_cast<double>(bench::AllocationCount() - before) / kFrames;
}

// Heap allocations per tween started with an update and a completion action that capture
// three handles each, once the runner has its slots (goal: 0; the actions are kept in place).
double AllocationsPerActionTween() {
    constexpr int kTweens = 600;
    Movers        movers;
    SceneObject&  a     = *movers.scene.Root(0);
    SceneObject&  b     = *movers.scene.Root(1);
    SceneObject&  c     = *movers.scene.Root(2);
    auto          start = [&] {
        const Ref<SceneObject> ra(a), rb(b), rc(c);
        Tweens::Value(a, 0.0f, 1.0f, 0.1f, [ra, rb, rc](float v) {
            if (ra && rb && rc) benchmark::DoNotOptimize(v);
        }).OnComplete([ra, rb, rc] {
            if (ra && rb && rc) benchmark::DoNotOptimize(ra);
        });
    };
    for (int i = 0; i < kTweens; ++i) start();
    movers.engine.Advance(10); // they end: their slots are free again
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kTweens; ++i) start();
    return static_cast<double>(bench::AllocationCount() - before) / kTweens;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("tween_advance_1000", TweenAdvance)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (const auto seconds = reporter.MedianSeconds("tween_advance_1000")) {
        const double us = *seconds * 1e6;
        bench::PrintValue("tween_advance_1000", us, "us");
        bench::PrintTimesUnder("tween_advance_1000", "budget", us, bench::kFrameBudgetUs);
    }
    bench::PrintValue("tween_advance_1000_allocs", AllocationsPerAdvance(), "allocs/frame");
    bench::PrintValue("tween_start_three_handle_actions_allocs", AllocationsPerActionTween(), "allocs/tween");
    return reporter.AnyFailed() ? 1 : 0;
}
