// One frame of Level1 grown to six busy machines, with the runner on the move: the main
// thread's time per frame and its heap allocations once warm.
//
// The level is the real one from the assets folder. Five more machines stand beside the
// starting treadmill; every waiting customer is served at once and every payout collected at
// once, so the machines keep cycling (walk in, drink, work out, dance, pay, walk out) while the
// runner walks between the supply zones.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "BusyLevel.h"
#include "gym/MachineController.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

using namespace gym;

namespace {

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int main() {
    Log::SetStderr(false);
    MemorySettingsStore store;
    StoredSettings::Use(&store);
    Random::Seed(3);

    GameHost    host;
    std::string error;
    if (!bench::LoadBusyLevel(host, error)) {
        std::fprintf(stderr, "level_bench: %s\n", error.c_str());
        return 1;
    }
    Engine& engine = host.GetEngine();

    constexpr int         kWarmFrames = 60 * 120; // every customer look has come and gone a few times
    constexpr int         kFrames     = 60 * 60;
    std::vector<double>   frameUs;
    std::vector<uint64_t> allocs;
    frameUs.reserve(kFrames);
    allocs.reserve(kFrames);
    for (int f = 0; f < kWarmFrames + kFrames; ++f) {
        bench::Walk(f);
        const uint64_t before = bench::AllocationCount();
        const auto     start  = std::chrono::steady_clock::now();
        engine.Step();
        const auto end = std::chrono::steady_clock::now();
        if (f >= kWarmFrames) {
            frameUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            allocs.push_back(bench::AllocationCount() - before);
        }
    }
    std::vector<MachineController*> machines;
    FindAllComponents(machines);
    std::vector<SceneObject*> customers;
    FindAllWithTag("CUSTOMER", customers);
    if (machines.size() != 6 || customers.empty()) {
        std::fprintf(stderr, "level_bench: %zu machines, %zu customers\n", machines.size(), customers.size());
        return 1;
    }

    const double median           = Percentile(frameUs, 0.5);
    size_t       allocatingFrames = 0;
    uint64_t     total            = 0;
    for (uint64_t a : allocs) {
        allocatingFrames += a > 0 ? 1 : 0;
        total += a;
    }
    std::vector<double> allocsAsDouble(allocs.begin(), allocs.end());
    bench::PrintValue("level1_six_machines_frame_median", median, "us");
    bench::PrintValue("level1_six_machines_frame_p99", Percentile(frameUs, 0.99), "us");
    bench::PrintRatio("level1_six_machines_frame_median", 300.0, median); // against the 0.3 ms goal
    bench::PrintValue("level1_six_machines_allocs_median", Percentile(allocsAsDouble, 0.5), "allocs/frame");
    bench::PrintValue("level1_six_machines_allocs_mean",
                      static_cast<double>(total) / static_cast<double>(allocs.size()), "allocs/frame");
    bench::PrintValue("level1_six_machines_allocating_frames",
                      100.0 * static_cast<double>(allocatingFrames) / static_cast<double>(allocs.size()),
                      "%");
    StoredSettings::Use(nullptr);
    return 0;
}
