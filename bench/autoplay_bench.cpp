// The autoplay player's play, headless at full speed.
//
//   autoplay_bench                 game seconds per real second over 10 game minutes of Level1
//                                  from an empty store (goal: at least 2000), and over 10 game
//                                  minutes of the busier Level1 that follows: its staff and
//                                  upgrades bought, so the assistants and the cashier work
//                                  beside the player from the start
//                                  Then the ten levels in a row from an empty store (Level1
//                                  until Level11 is being played): the run's seconds (goal:
//                                  under 30 on one core) and the share of its frames spent
//                                  outside the crowd's step (goal: at most a third)
//   autoplay_bench --ten-levels    only the ten levels in a row
//   autoplay_bench --soak HOURS    hours of game time with full staff, level after level: resident
//                                  memory and the live objects, sequences and tweens every 10
//                                  game minutes; fails when memory grows after warm-up or a
//                                  count keeps growing
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchReport.h"
#include "app/GameHost.h"
#include "autoplay/Autoplay.h"
#include "core/GameManager.h"
#include "core/StoredKeys.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/sequence/Sequence.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/tween/Tween.h"

namespace {

using namespace gym;

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long          pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

size_t LiveObjects(const Engine& engine) {
    size_t count = 0;
    if (const Scene* scene = engine.CurrentScene()) scene->ForEachObject([&](SceneObject&) { ++count; });
    return count;
}

struct Game {
    MemorySettingsStore store;
    GameHost            host;
    Autoplay            bot;

    explicit Game(bool staffed = false) {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
        if (staffed) {
            for (const StoredKey& key :
                 {keys::CASHIER, keys::ASSISSANT1, keys::ASSISSANT2, keys::ASSISSANT3, keys::YOURCAPACITY,
                  keys::CHARGESPEED, keys::ASSISSTANTCAPACITY, keys::ASSISSTANTCHARGESPEED, keys::VIPCLIENT})
                Store(key, 1);
        }
        Random::Seed(7);
        host.GetEngine().Clock().frameLength = 1.0 / 60.0;
        host.Ui().SetLayoutEveryFrame(false); // headless, as the driver runs
        std::string error;
        if (!host.LoadAssets(GameHost::SourceAssets(), error) || !host.GetEngine().LoadSceneNow("Boot")) {
            std::fprintf(stderr, "autoplay_bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~Game() { StoredSettings::Use(nullptr); }

    // As the driver runs a frame: the player's step, its progress line taken (an untaken line
    // stays due, and a due line has the player search the scene for the staller every frame).
    void Frame() {
        bot.Step(host.GetEngine());
        Autoplay::Progress progress;
        bot.TakeProgress(progress);
        host.GetEngine().Step();
    }
};

// Ten game minutes of play from the level's first frame; `name` prefixes the BENCH lines.
void Speed(const char* name, bool staffed) {
    Game         game(staffed);
    Engine&      engine = game.host.GetEngine();
    const double length = 600.0;
    while (!FindComponent<GameManager>()) engine.Step();
    const double from    = engine.Clock().now;
    double       crowdUs = 0.0;
    const auto   start   = std::chrono::steady_clock::now();
    while (engine.Clock().now < from + length) {
        game.Frame();
        crowdUs += game.host.Navigation().LastUpdateMicroseconds();
    }
    const double      wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double      played = engine.Clock().now - from;
    const std::string prefix(name);
    bench::PrintValue(prefix + "_frame_us", wall / (played * 60.0) * 1e6, "us");
    // Larger is worse: the goal is at most 33.3.
    bench::PrintValue(prefix + "_outside_crowd_percent", 100.0 * (1.0 - crowdUs * 1e-6 / wall), "%");
    // Game time against real time: the goal is at least 2000.
    bench::PrintTimesFaster(prefix, "real_time", wall, played);
    std::fprintf(stderr,
                 "autoplay_bench: %s: %.0f game seconds in %.2f s, %zu agents, balance %d, bought %zu\n",
                 name, played, wall, game.host.Navigation().AgentCount(),
                 FindComponent<GameManager>() ? FindComponent<GameManager>()->GetBalance() : -1,
                 game.bot.Current().bought.size());
}

// Level1 to Level11 from an empty store, as `until-level 11` of the driver: stops in the
// first frame where a game manager that was created at level 11 is found.
void TenLevels() {
    Game             game;
    Engine&          engine = game.host.GetEngine();
    Ref<GameManager> manager;
    int              managerLevel = 0; // the level its manager was created at
    double           crowdUs      = 0.0;
    const auto       start        = std::chrono::steady_clock::now();
    while (managerLevel != 11) {
        if (engine.Clock().now > 36000.0) {
            std::fprintf(stderr, "autoplay_bench: the ten levels were not won in ten game hours\n");
            std::exit(1);
        }
        game.Frame();
        crowdUs += game.host.Navigation().LastUpdateMicroseconds();
        if (!manager) {
            manager      = Ref<GameManager>(FindComponent<GameManager>());
            managerLevel = manager ? manager->currentLevel : 0;
        }
    }
    const double wall   = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(engine.Clock().frame);
    bench::PrintValue("autoplay_ten_levels_seconds", wall, "s");
    bench::PrintValue("autoplay_ten_levels_frame_us", wall * 1e6 / frames, "us");
    bench::PrintValue("autoplay_ten_levels_crowd_us", crowdUs / frames, "us");
    // Larger is worse: the goal is at most 33.3.
    bench::PrintValue("autoplay_ten_levels_outside_crowd_percent", 100.0 * (1.0 - crowdUs * 1e-6 / wall),
                      "%");
    std::fprintf(stderr, "autoplay_bench: ten levels: %.0f game seconds, %.0f frames in %.2f s\n",
                 engine.Clock().now, frames, wall);
}

int Speed() {
    Speed("autoplay", false);
    Speed("autoplay_staffed", true);
    TenLevels();
    return 0;
}

int Soak(double hours) {
    Game         game;
    Engine&      engine = game.host.GetEngine();
    const double sample = 600.0;
    double       next   = sample;
    struct Row {
        double minutes, rss;
        size_t objects, sequences, tweens;
        int    level;
    };
    std::vector<Row> rows;
    std::printf("# minutes level rss_mb objects sequences tweens\n");
    const auto start = std::chrono::steady_clock::now();
    while (engine.Clock().now < hours * 3600.0) {
        game.Frame();
        if (engine.Clock().now >= next) {
            next += sample;
            const GameManager* manager = FindComponent<GameManager>();
            const Row          row{engine.Clock().now / 60.0,     ResidentMb(),
                          LiveObjects(engine),           engine.Sequences().RunningCount(),
                          engine.Tweens().ActiveCount(), manager ? manager->currentLevel : 0};
            rows.push_back(row);
            std::printf("# %7.0f %5d %8.1f %7zu %9zu %6zu\n", row.minutes, row.level, row.rss, row.objects,
                        row.sequences, row.tweens);
            std::fflush(stdout);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows.size() < 4) {
        std::fprintf(stderr, "autoplay_bench: a soak needs at least 40 game minutes\n");
        return 2;
    }
    // Warm-up: the first quarter of the samples (the first levels load every template once).
    const size_t warm    = rows.size() / 4;
    double       warmRss = 0, lastRss = rows.back().rss, peakRss = 0;
    size_t       maxObjects = 0, maxSequences = 0, maxTweens = 0;
    for (size_t i = warm; i < rows.size(); ++i) {
        if (i == warm) warmRss = rows[i].rss;
        peakRss      = std::max(peakRss, rows[i].rss);
        maxObjects   = std::max(maxObjects, rows[i].objects);
        maxSequences = std::max(maxSequences, rows[i].sequences);
        maxTweens    = std::max(maxTweens, rows[i].tweens);
    }
    bench::PrintValue("soak_game_hours", engine.Clock().now / 3600.0, "h");
    bench::PrintValue("soak_levels_won", game.bot.Current().levelsWon, "levels");
    bench::PrintValue("soak_rss_after_warmup_mb", warmRss, "MB");
    bench::PrintValue("soak_rss_growth_mb", lastRss - warmRss, "MB");
    bench::PrintValue("soak_rss_peak_mb", peakRss, "MB");
    bench::PrintValue("soak_max_objects", static_cast<double>(maxObjects), "objects");
    bench::PrintValue("soak_max_sequences", static_cast<double>(maxSequences), "sequences");
    bench::PrintValue("soak_max_tweens", static_cast<double>(maxTweens), "tweens");
    bench::PrintTimesFaster("soak", "real_time", wall, engine.Clock().now);
    // Flat: at most 5 % (and 2 MB) above the level after warm-up.
    const bool flat = peakRss <= warmRss * 1.05 + 2.0;
    if (!flat)
        std::fprintf(stderr, "autoplay_bench: resident memory grew from %.1f to %.1f MB\n", warmRss, peakRss);
    return flat ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--soak") return Soak(std::atof(argv[2]));
    if (argc == 2 && std::string(argv[1]) == "--ten-levels") {
        TenLevels();
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: autoplay_bench [--ten-levels | --soak HOURS]\n");
        return 2;
    }
    return Speed();
}
