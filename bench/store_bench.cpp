// Cost of storing progress the way the game does it: one stored setting set and saved at once
// (a save after every coin), on a real settings file (SQLite) in a fresh temporary folder.
// Prints the median, the 99th percentile and the slowest of 2000 set+save pairs, how many times
// the median fits in the 100 us goal (`store_set_save_median_times_under_goal`, above 1: under
// it), and the settle that folds those saves' journal into the file (done at a level's load).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "TempFolder.h"
#include "platform/store/SqliteSettingsStore.h"

namespace {

using namespace gym;
namespace fs = std::filesystem;

constexpr int    kWarmUp     = 100;
constexpr int    kIterations = 2000;
constexpr int    kOtherKeys  = 40; // a settings file of a game in progress
constexpr double kGoalUs     = 100.0;

// The value at fraction `q` of the sorted samples (nearest rank).
double Quantile(const std::vector<double>& sorted, double q) {
    const auto rank = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

double Median(const std::vector<double>& sorted) {
    const size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

} // namespace

int main() {
    const bench::TempFolder folder("gym_store_bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "store_bench: cannot make a temporary folder under %s\n",
                     fs::temp_directory_path().c_str());
        return 1;
    }
    const fs::path      file = folder.Path() / "settings.db";
    std::vector<double> us(kIterations);
    int32_t             last     = 0;
    double              settleUs = 0.0;
    {
        const auto store = SqliteSettingsStore::Open(file);
        if (!store->IsFileBacked()) {
            std::fprintf(stderr, "store_bench: %s is not a usable settings file: %s\n", file.c_str(),
                         store->OpenProblem().c_str());
            return 1;
        }
        for (int i = 0; i < kOtherKeys; ++i) store->Set("Level" + std::to_string(i) + "Zones", i);
        store->Set("Money", 0);
        if (!store->Save()) {
            std::fprintf(stderr, "store_bench: the first save to %s failed\n", file.c_str());
            return 1;
        }

        using Clock = std::chrono::steady_clock;
        for (int i = -kWarmUp; i < kIterations; ++i) {
            last             = 1000 + i;
            const auto begin = Clock::now();
            store->Set("Money", last);
            const bool saved = store->Save();
            const auto end   = Clock::now();
            if (!saved) {
                std::fprintf(stderr, "store_bench: save %d to %s failed\n", i, file.c_str());
                return 1;
            }
            if (i >= 0) {
                us[static_cast<size_t>(i)] = std::chrono::duration<double, std::micro>(end - begin).count();
            }
        }
        const auto begin = Clock::now();
        store->Settle();
        settleUs = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    }

    // The saves must have reached the file: a store opened afresh reads the last value.
    const auto reopened = SqliteSettingsStore::Open(file);
    if (reopened->Find("Money") != last) {
        std::fprintf(stderr, "store_bench: %s does not hold the last saved value\n", file.c_str());
        return 1;
    }

    std::sort(us.begin(), us.end());
    const double median = Median(us);
    bench::PrintValue("store_set_save_median", median, "us");
    bench::PrintValue("store_set_save_p99", Quantile(us, 0.99), "us");
    bench::PrintValue("store_set_save_max", us.back(), "us");
    bench::PrintValue("store_settle", settleUs, "us");
    bench::PrintTimesUnder("store_set_save_median", "goal", median, kGoalUs);
    return 0;
}
