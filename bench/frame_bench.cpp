// One whole engine frame of a scene of 1000 objects, each with a component whose OnFrame does
// trivial work, against the 16.67 ms frame budget; and the heap allocations of such a frame in
// the steady state, counted by replacing the global operator new (goal: 0).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

} // namespace

int main() {
    const uint64_t         atStart = bench::AllocationCount();
    Engine                 engine;
    Scene&                 scene = engine.NewScene("Bench");
    std::vector<Ref<Idle>> idles;
    idles.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        SceneObject& object = scene.CreateObject("Idle");
        object.SetPosition(Vec3(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)));
        idles.emplace_back(object.Add<Idle>());
    }
    // Building the scene allocates: a count of 0 here means the counter is not in place.
    if (bench::AllocationCount() == atStart) {
        std::fprintf(stderr, "frame_bench: operator new is not being counted\n");
        return 1;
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

    // Every component must have had every frame.
    const double expected = (kWarmUp + kFrames - 0.5) * engine.Clock().frameLength;
    for (const Ref<Idle>& idle : idles) {
        if (!idle || idle->Elapsed() < expected) {
            std::fprintf(stderr, "frame_bench: a component missed frames\n");
            return 1;
        }
    }

    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    bench::PrintValue("frame_1000_idle", median, "us");
    bench::PrintValue("frame_1000_idle_allocs", static_cast<double>(allocations) / kFrames, "allocs/frame");
    bench::PrintRatio("frame_1000_idle", bench::kFrameBudgetUs, median);
    return 0;
}
