// The windowed game's costs under SDL's offscreen driver on llvmpipe with two threads:
//  - one 1280x720 frame of a busy level (six machines cycling, the runner walking) drawn and
//    finished, against a frame that only clears, and against the 16.7 ms frame budget;
//  - draw calls and models per frame, and the time to gather the models from the scene;
//  - time from process start to the first frame written, and peak resident memory, of the
//    game (`gym --screenshot --frames 1`) against a bare window that clears once and writes
//    its frame the same way (bare_window).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "BenchReport.h"
#include "BusyLevel.h"
#include "app/Native.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

extern char** environ;

using namespace gym;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct ProcessCost {
    double ms      = 0.0; ///< start to exit, median
    double peakMiB = 0.0; ///< peak resident memory, largest
};

ProcessCost Launch(const std::vector<std::string>& args, int runs) {
    ProcessCost        cost;
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t      pid   = 0;
        const auto start = Clock::now();
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return {};
        int           status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        times.push_back(Ms(Clock::now() - start));
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
        cost.peakMiB = std::max(cost.peakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    cost.ms = Median(times);
    return cost;
}

} // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LP_NUM_THREADS", "2", 1);
    Log::SetStderr(false);
    MemorySettingsStore store;
    StoredSettings::Use(&store);
    Random::Seed(3);

    int status = 0;
    {
        GameHost    host;
        std::string error;
        NativeGame  game(host);
        Options     options;
        options.width  = 1280;
        options.height = 720;
        if (!bench::LoadBusyLevel(host, error) || !game.Open(options, true, error)) {
            std::fprintf(stderr, "render_bench: %s\n", error.c_str());
            return 1;
        }
        Engine& engine = host.GetEngine();
        for (int f = 0; f < 60 * 60; ++f) { // customers come and work out
            bench::Walk(f);
            engine.Step();
        }
        std::vector<double> busy, clear, gatherMs;
        int                 drawCalls = 0, worldCalls = 0;
        size_t              models    = 0;
        for (int f = 0; f < 120; ++f) {
            bench::Walk(60 * 60 + f);
            engine.Step();
            auto start = Clock::now();
            game.Draw(false);
            game.Renderer().Finish();
            busy.push_back(Ms(Clock::now() - start));
            drawCalls  = std::max(drawCalls, game.Renderer().Stats().drawCalls);
            worldCalls = std::max(worldCalls, game.Renderer().Stats().worldDrawCalls);
            models     = std::max(models, game.Renderer().Stats().instances);

            {
                NullRenderer null;
                FrameSource  src;
                src.scene = engine.CurrentScene();
                src.windowSize = src.pixelSize = Vec2(1280, 720);
                const auto t0 = Clock::now();
                null.DrawFrame(src);
                gatherMs.push_back(Ms(Clock::now() - t0));
            }
            FrameSource empty;
            empty.windowSize = empty.pixelSize = Vec2(1280, 720);
            start                              = Clock::now();
            game.Renderer().DrawFrame(empty);
            game.Renderer().Finish();
            clear.push_back(Ms(Clock::now() - start));
        }
        const double busyMs = Median(busy), clearMs = Median(clear);
        bench::PrintValue("render_busy_frame_1280x720_median", busyMs, "ms");
        bench::PrintValue("render_clear_frame_1280x720_median", clearMs, "ms");
        bench::PrintValue("render_gather_median", Median(gatherMs), "ms");
        bench::PrintRatio("render_busy_frame_vs_clear", clearMs, busyMs);
        bench::PrintRatio("render_busy_frame_vs_budget", bench::kFrameBudgetUs / 1000.0, busyMs);
        bench::PrintValue("render_draw_calls", drawCalls, "calls/frame");
        bench::PrintValue("render_world_draw_calls", worldCalls, "calls/frame");
        bench::PrintValue("render_models", static_cast<double>(models), "models/frame");
    }

    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "gym_render_bench";
    std::filesystem::create_directories(scratch);
    const ProcessCost bare = Launch({GYM_BARE_WINDOW, (scratch / "bare.png").string()}, 5);
    const ProcessCost gameCost =
        Launch({GYM_PROGRAM, "--screenshot", (scratch / "game.png").string(), "--frames", "1", "--memory-store",
                "--data-dir", (scratch / "data").string(), "--seed", "1"},
               5);
    if (bare.ms <= 0.0 || gameCost.ms <= 0.0) {
        std::fprintf(stderr, "render_bench: the first-frame programs failed\n");
        status = 1;
    } else {
        bench::PrintValue("first_frame_bare_window", bare.ms, "ms");
        bench::PrintValue("first_frame_game", gameCost.ms, "ms");
        bench::PrintRatio("first_frame_game_vs_bare", bare.ms, gameCost.ms);
        bench::PrintValue("peak_rss_bare_window", bare.peakMiB, "MiB");
        bench::PrintValue("peak_rss_game", gameCost.peakMiB, "MiB");
        bench::PrintValue("peak_rss_game_over_bare", gameCost.peakMiB - bare.peakMiB, "MiB");
    }
    std::filesystem::remove_all(scratch);
    StoredSettings::Use(nullptr);
    return status;
}
