// A save per collected coin on a real level: the busy level (bench/BusyLevel.h) with its coins
// flying to the HUD, which stores "BALANCE" and saves after every coin that lands. The same
// play runs on the real settings file (SQLite, in a fresh temporary folder) and on the
// in-memory store, in alternating rounds of the same seed, so both meet the same load.
//
// Prints the save's median and 99th percentile on the file (goal: median under 50 us), and the
// 99th-percentile frame on the file against the one in memory (goal: at most 1.05 times).
// Exits non-zero when no coin landed, when a save failed or when the file does not hold the
// last balance saved.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "BusyLevel.h"
#include "TempFolder.h"
#include "core/StoredKeys.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/store/StoredSettings.h"

using namespace gym;

namespace {

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

constexpr int    kRounds     = 6;       // of each store, alternating, so both meet the same load
constexpr int    kWarmFrames = 60 * 60; // the staff bought, every machine cycling
constexpr int    kFrames     = 60 * 40; // measured per round
constexpr double kSaveGoalUs = 50.0;

double Us(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// Passes everything to the store underneath and times its saves while `timing` is set.
class TimedStore final : public SettingsStore {
public:
    explicit TimedStore(SettingsStore& inner) : m_inner(inner) {}

    std::optional<int32_t> Find(std::string_view key) const override { return m_inner.Find(key); }
    void                   Set(std::string_view key, int32_t value) override { m_inner.Set(key, value); }
    bool                   Save() override {
        const auto start = Clock::now();
        const bool saved = m_inner.Save();
        if (timing) saves.push_back(Us(start, Clock::now()));
        failed = failed || !saved;
        return saved;
    }
    const std::string& SaveProblem() const override { return m_inner.SaveProblem(); }

    bool                timing = false;
    bool                failed = false;
    std::vector<double> saves;

private:
    SettingsStore& m_inner;
};

struct Round {
    std::vector<double> frames;
    std::vector<double> saves;
    int                 framesWithSaves = 0;
    bool                failed          = false;
};

// One play of the busy level on `store`, from a fresh host and a fresh seed.
bool Play(SettingsStore& store, Round& out, std::string& error) {
    TimedStore timed(store);
    StoredSettings::Use(&timed);
    Random::Seed(3);
    {
        GameHost host;
        if (!bench::LoadBusyLevel(host, error)) {
            StoredSettings::Use(nullptr);
            return false;
        }
        Engine& engine = host.GetEngine();
        out.frames.reserve(out.frames.size() + kFrames);
        for (int f = 0; f < kWarmFrames + kFrames; ++f) {
            const bool measured = f >= kWarmFrames;
            bench::Walk(f);
            const size_t savesBefore = timed.saves.size();
            timed.timing             = measured;
            const auto start         = Clock::now();
            engine.Step();
            const auto end = Clock::now();
            timed.timing   = false;
            if (!measured) continue;
            out.frames.push_back(Us(start, end));
            out.framesWithSaves += timed.saves.size() > savesBefore ? 1 : 0;
        }
    }
    StoredSettings::Use(nullptr);
    out.saves.insert(out.saves.end(), timed.saves.begin(), timed.saves.end());
    out.failed = out.failed || timed.failed;
    return true;
}

} // namespace

int main() {
    Log::SetStderr(false);
    const bench::TempFolder folder("gym_coin_save_bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "coin_save_bench: cannot make a temporary folder under %s\n",
                     fs::temp_directory_path().c_str());
        return 1;
    }
    Round       onFile, inMemory;
    std::string error;
    fs::path    lastFile;
    int32_t     lastBalance = 0;
    for (int round = 0; round < kRounds; ++round) {
        MemorySettingsStore memory;
        if (!Play(memory, inMemory, error)) {
            std::fprintf(stderr, "coin_save_bench: %s\n", error.c_str());
            return 1;
        }
        lastFile        = folder.Path() / ("round" + std::to_string(round)) / "progress.db";
        const auto file = SqliteSettingsStore::Open(lastFile);
        if (!file->IsFileBacked()) {
            std::fprintf(stderr, "coin_save_bench: %s is not usable: %s\n", lastFile.c_str(),
                         file->OpenProblem().c_str());
            return 1;
        }
        if (!Play(*file, onFile, error)) {
            std::fprintf(stderr, "coin_save_bench: %s\n", error.c_str());
            return 1;
        }
        lastBalance = file->Find(keys::BALANCE.name).value_or(-1);
    }

    // The saves reached the file: a store opened afresh reads the last balance.
    const auto reopened = SqliteSettingsStore::Open(lastFile);
    if (onFile.failed || reopened->Find(keys::BALANCE.name) != lastBalance || lastBalance <= 0) {
        std::fprintf(stderr, "coin_save_bench: a save failed, or %s does not hold the balance %d\n",
                     lastFile.c_str(), lastBalance);
        return 1;
    }
    if (onFile.saves.empty() || inMemory.saves.size() != onFile.saves.size()) {
        std::fprintf(stderr, "coin_save_bench: %zu saves on the file, %zu in memory: the plays differ\n",
                     onFile.saves.size(), inMemory.saves.size());
        return 1;
    }
    std::fprintf(stderr,
                 "coin_save_bench: %zu saves in %zu frames (%d frames with a save); frame median %.1f us on "
                 "the file, %.1f us in memory\n",
                 onFile.saves.size(), onFile.frames.size(), onFile.framesWithSaves,
                 Percentile(onFile.frames, 0.5), Percentile(inMemory.frames, 0.5));

    const double saveMedian = Percentile(onFile.saves, 0.5);
    const double fileP99    = Percentile(onFile.frames, 0.99);
    const double memoryP99  = Percentile(inMemory.frames, 0.99);
    bench::PrintValue("coin_save_median", saveMedian, "us");
    bench::PrintValue("coin_save_p99", Percentile(onFile.saves, 0.99), "us");
    bench::PrintTimesUnder("coin_save_median", "goal", saveMedian, kSaveGoalUs); // the 50 us goal
    bench::PrintValue("coin_save_frames_with_a_save", 100.0 * onFile.framesWithSaves / onFile.frames.size(),
                      "%");
    bench::PrintValue("coin_save_frame_p99_file", fileP99, "us");
    bench::PrintValue("coin_save_frame_p99_memory", memoryP99, "us");
    // The file's p99 frame over the in-memory one (goal: at most 1.05).
    bench::PrintOver("coin_save_frame_p99_file", "memory", fileP99, memoryP99);
    return 0;
}
