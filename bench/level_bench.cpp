// One frame of the busy level (bench/BusyLevel.h: nine machines cycling customers, three
// assistants and the cashier at work, coins flying to the HUD, the runner on the move): the
// main thread's time per frame against the 60 Hz budget, and its heap allocations once warm.
//
// Exits non-zero when the level is not as busy as it should be (a machine that paid out
// nothing, no coin landed, the staff missing), so a figure never comes from an idle level.
// A warm frame that allocates also fails it, after its figures are printed (the run is seeded
// on the headless clock, so the count is the same every run), unless `--allow-allocations`;
// `--trace-allocations` writes the call stack of every allocation in a warm frame to standard
// error.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "BusyLevel.h"
#include "core/GameManager.h"
#include "gym/MachineController.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "staff/AssisstantController.h"
#include "staff/CashierController.h"

using namespace gym;

namespace {

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

int32_t Balance() { return GameManager::Instance() ? GameManager::Instance()->GetBalance() : 0; }

} // namespace

int main(int argc, char** argv) {
    bool failOnAllocation = true, traceAllocations = false;
    for (int i = 1; i < argc; ++i) {
        failOnAllocation = failOnAllocation && std::strcmp(argv[i], "--allow-allocations") != 0;
        traceAllocations = traceAllocations || std::strcmp(argv[i], "--trace-allocations") == 0;
    }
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

    // Half an hour of play first: the lists and pools that grow to the most they ever hold at
    // once (colliders touching, sequences running, objects retired in one frame) have reached it.
    constexpr int         kWarmFrames = 60 * 60 * 30;
    constexpr int         kFrames     = 60 * 60 * 5;
    std::vector<double>   frameUs;
    std::vector<uint64_t> allocs;
    frameUs.reserve(kFrames);
    allocs.reserve(kFrames);

    std::vector<MachineController*> machines;
    std::vector<int>                payouts;
    std::vector<bool>               shown;
    int                             keptBusy       = 0;
    int32_t                         balanceAtStart = 0;
    SceneObject*                    runner         = FindWithTag("Player");
    float                           runnerWalked   = 0.0f;
    Vec3                            runnerWas      = runner ? runner->Position() : Vec3(0.0f);
    for (int f = 0; f < kWarmFrames + kFrames; ++f) {
        const bool measured = f >= kWarmFrames;
        if (f == kWarmFrames) {
            FindAllComponents(machines);
            payouts.assign(machines.size(), 0);
            shown.assign(machines.size(), true); // a payout already shown is not counted
            balanceAtStart = Balance();
        }
        const int served = bench::Walk(f);
        if (traceAllocations) bench::TraceAllocations(measured);
        const uint64_t before = bench::AllocationCount();
        const auto     start  = std::chrono::steady_clock::now();
        engine.Step();
        const auto end = std::chrono::steady_clock::now();
        if (traceAllocations) bench::TraceAllocations(false);
        if (!measured) continue;
        frameUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        allocs.push_back(bench::AllocationCount() - before);
        keptBusy += served;
        for (size_t i = 0; i < machines.size(); ++i) {
            const bool now = machines[i]->IsMoneyShown();
            if (now && !shown[i]) ++payouts[i];
            shown[i] = now;
        }
        if (runner) {
            runnerWalked += glm::distance(runner->Position(), runnerWas);
            runnerWas = runner->Position();
        }
    }

    std::vector<AssisstantController*> assistants;
    FindAllComponents(assistants);
    const int coins   = (Balance() - balanceAtStart) / 10; // Level1 pays 10 a coin
    const int least   = payouts.empty() ? 0 : *std::min_element(payouts.begin(), payouts.end());
    int       allPaid = 0;
    for (int p : payouts) allPaid += p;
    if (machines.size() != bench::kBusyMachines || assistants.size() != 3 ||
        !FindComponent<CashierController>() || least == 0 || coins <= 0 || runnerWalked < 10.0f) {
        for (size_t i = 0; i < machines.size(); ++i) {
            const Vec3 at = machines[i]->Object().Position();
            std::fprintf(stderr, "  the machine at (%.2f, %.2f) paid out %d times\n",
                         static_cast<double>(at.x), static_cast<double>(at.z), payouts[i]);
        }
        return 1;
    }

    const double median           = Percentile(frameUs, 0.5);
    size_t       allocatingFrames = 0;
    uint64_t     total = 0, most = 0;
    for (uint64_t a : allocs) {
        allocatingFrames += a > 0 ? 1 : 0;
        total += a;
        most = std::max(most, a);
    }
    constexpr double    minutes = kFrames / 3600.0;
    std::vector<double> allocsAsDouble(allocs.begin(), allocs.end());
    bench::PrintValue("busy_level_frame_median", median, "us");
    bench::PrintValue("busy_level_frame_p99", Percentile(frameUs, 0.99), "us");
    bench::PrintTimesUnder("busy_level_frame", "budget", median, bench::kFrameBudgetUs); // goal: at least 33
    bench::PrintValue("busy_level_allocs_median", Percentile(allocsAsDouble, 0.5), "allocs/frame");
    bench::PrintValue("busy_level_allocs_mean",
                      static_cast<double>(total) / static_cast<double>(allocs.size()), "allocs/frame");
    bench::PrintValue("busy_level_allocating_frames",
                      100.0 * static_cast<double>(allocatingFrames) / static_cast<double>(allocs.size()),
                      "%");
    bench::PrintValue("busy_level_allocs_max", static_cast<double>(most), "allocs/frame");
    // What made it busy, per minute of game time.
    bench::PrintValue("busy_level_payouts", allPaid / minutes, "payouts/min");
    bench::PrintValue("busy_level_least_machine_payouts", least / minutes, "payouts/min");
    bench::PrintValue("busy_level_coins", coins / minutes, "coins/min");
    bench::PrintValue("busy_level_served_by_shortcut", keptBusy / minutes, "customers/min");
    StoredSettings::Use(nullptr);
    if (most > 0 && failOnAllocation) {
        std::fprintf(stderr, "level_bench: %zu warm frames allocated (at most %llu in one)\n",
                     allocatingFrames, static_cast<unsigned long long>(most));
        return 1;
    }
    return 0;
}
