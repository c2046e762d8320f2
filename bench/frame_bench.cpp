// One whole engine frame of a scene of 1000 objects, each with a component whose OnFrame does
// trivial work, and of 1000 objects whose component has no per-frame work at all (as a model
// has), against the 16.67 ms frame budget; and the heap allocations of such frames in the
// steady state, counted by replacing the global operator new (goal: 0).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "platform/engine/Engine.h"
#include "platform/time/Time.h"

namespace {

using namespace gym;

constexpr int kObjects = 1000;
constexpr int kWarmUp  = 120;
constexpr int kFrames  = 5000;

// Adds up the game time it has seen.
class Idle : public ComponentOf<Idle> {
public:
    static constexpr std::string_view kTypeName = "Idle";

    void OnFrame() override { m_elapsed += Time::Delta(); }

    double Elapsed() const { return m_elapsed; }

private:
    double m_elapsed = 0.0;
};

// Scene data only: no per-frame notification.
class Quiet : public ComponentOf<Quiet> {
public:
    static constexpr std::string_view kTypeName = "Quiet";

    float value = 1.0f;
};

struct Figures {
    double medianUs;
    double allocationsPerFrame;
};

// Frames of a scene of kObjects objects with a component T each; `check` says whether the
// components had their frames.
template <class T, class Check>
std::optional<Figures> Measure(Check check) {
    const uint64_t      atStart = bench::AllocationCount();
    Engine              engine;
    Scene&              scene = engine.NewScene("Bench");
    std::vector<Ref<T>> components;
    components.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        SceneObject& object = scene.CreateObject(std::string(T::kTypeName));
        object.SetPosition(Vec3(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)));
        components.emplace_back(object.Add<T>());
    }
    // Building the scene allocates: a count of 0 here means the counter is not in place.
    if (bench::AllocationCount() == atStart) {
        std::fprintf(stderr, "frame_bench: operator new is not being counted\n");
        return std::nullopt;
    }
    engine.Advance(kWarmUp);

    using Clock = std::chrono::steady_clock;
    std::vector<double> us(kFrames);
    const uint64_t      before = bench::AllocationCount();
    for (double& frame : us) {
        const auto begin = Clock::now();
        engine.Step();
        frame = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    for (const Ref<T>& c : components) {
        if (!c || !check(*c, engine)) {
            std::fprintf(stderr, "frame_bench: a %s component missed frames\n", T::kTypeName.data());
            return std::nullopt;
        }
    }
    std::sort(us.begin(), us.end());
    return Figures{us[us.size() / 2], static_cast<double>(allocations) / kFrames};
}

} // namespace

int main() {
    const auto idle  = Measure<Idle>([](const Idle& c, const Engine& engine) {
        // Every component must have had every frame.
        return c.Elapsed() >= (kWarmUp + kFrames - 0.5) * engine.Clock().frameLength;
    });
    const auto quiet = Measure<Quiet>([](const Quiet& c, const Engine&) { return c.IsStarted(); });
    if (!idle || !quiet) return 1;
    bench::PrintValue("frame_1000_idle", idle->medianUs, "us");
    bench::PrintValue("frame_1000_idle_allocs", idle->allocationsPerFrame, "allocs/frame");
    bench::PrintTimesUnder("frame_1000_idle", "budget", idle->medianUs, bench::kFrameBudgetUs);
    bench::PrintValue("frame_1000_quiet", quiet->medianUs, "us");
    bench::PrintValue("frame_1000_quiet_allocs", quiet->allocationsPerFrame, "allocs/frame");
    bench::PrintTimesUnder("frame_1000_quiet", "budget", quiet->medianUs, bench::kFrameBudgetUs);
    return 0;
}
