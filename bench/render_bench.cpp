// The windowed game's costs under SDL's offscreen driver on llvmpipe with two threads:
//  - one 1280x720 frame of the busy level (bench/BusyLevel.h: nine machines cycling, the staff
//    at work, coins flying, the runner walking; the play screen) drawn and finished: median,
//    p99 and processor time of all threads, against a frame that only clears (goal: at most
//    3x) and against the 16.7 ms frame budget; the world alone, without the UI;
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
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "BenchReport.h"
#include "BusyLevel.h"
#include "app/Native.h"
#include "core/EventManager.h"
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

// Processor time of the whole process (every thread, the rasterizer's too), in milliseconds:
// the work a frame takes, which a busy machine does not inflate as it does the wall clock.
double CpuMs() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

struct ProcessCost {
    double ms      = 0.0; ///< start to exit, median
    double peakMiB = 0.0; ///< peak resident memory, largest
};

// Runs a program to its end with its standard output into `out` (a path) and its errors into
// /dev/null; true when it ended with status 0.
bool Run(const std::vector<std::string>& args, const char* out) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t      pid     = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (!started || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The median time of `runs` runs, and the peak memory of each run made through peak_rss,
// which starts the program from a small process of its own (our own GL context would
// otherwise count as the child's peak).
ProcessCost Launch(const std::vector<std::string>& args, int runs, const std::filesystem::path& scratch) {
    ProcessCost         cost;
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        if (!Run(args, "/dev/null")) return {};
        times.push_back(Ms(Clock::now() - start));
    }
    std::vector<std::string> measured{GYM_PEAK_RSS};
    measured.insert(measured.end(), args.begin(), args.end());
    const std::string report = (scratch / "peak.txt").string();
    for (int r = 0; r < 3; ++r) {
        if (!Run(measured, report.c_str())) return {};
        long       kib  = 0;
        std::FILE* file = std::fopen(report.c_str(), "r");
        const bool read = file && std::fscanf(file, "%ld", &kib) == 1;
        if (file) std::fclose(file);
        if (!read || kib <= 0) return {};
        cost.peakMiB = std::max(cost.peakMiB, static_cast<double>(kib) / 1024.0);
    }
    cost.ms = Median(times);
    return cost;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0
                     : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

} // namespace

// `render_bench --shot FILE` also writes the last busy frame as a PNG, to compare the look;
// `--frames` measures the frames only (no first-frame programs), for profiling.
int main(int argc, char** argv) {
    const char* shot       = nullptr;
    bool        framesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--shot" && i + 1 < argc)
            shot = argv[++i];
        else if (arg == "--frames")
            framesOnly = true;
        else {
            std::fprintf(stderr, "usage: render_bench [--shot FILE] [--frames]\n");
            return 2;
        }
    }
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
        std::vector<double> busy, clear, world, gatherMs;
        double              busyCpu   = 0.0;
        int                 drawCalls = 0, worldCalls = 0;
        size_t              models = 0;
        for (int f = 0; f < 120; ++f) {
            bench::Walk(60 * 60 + f);
            engine.Step();
            const double cpu0  = CpuMs();
            auto         start = Clock::now();
            game.Draw(false);
            game.Renderer().Finish();
            busy.push_back(Ms(Clock::now() - start));
            busyCpu += CpuMs() - cpu0;
            drawCalls  = std::max(drawCalls, game.Renderer().Stats().drawCalls);
            worldCalls = std::max(worldCalls, game.Renderer().Stats().worldDrawCalls);
            models     = std::max(models, game.Renderer().Stats().instances);

            {
                NullRenderer null(game.Renderer().Tables());
                FrameSource  src;
                src.scene      = engine.CurrentScene();
                src.windowSize = src.pixelSize = Vec2(1280, 720);
                const auto t0                  = Clock::now();
                null.DrawFrame(src);
                gatherMs.push_back(Ms(Clock::now() - t0));
            }
            FrameSource bare;
            bare.scene      = engine.CurrentScene();
            bare.windowSize = bare.pixelSize = Vec2(1280, 720);
            start                            = Clock::now();
            game.Renderer().DrawFrame(bare);
            game.Renderer().Finish();
            world.push_back(Ms(Clock::now() - start));

            FrameSource empty;
            empty.windowSize = empty.pixelSize = Vec2(1280, 720);
            start                              = Clock::now();
            game.Renderer().DrawFrame(empty);
            game.Renderer().Finish();
            clear.push_back(Ms(Clock::now() - start));
        }
        if (shot) {
            game.Draw(false);
            std::vector<uint8_t> pixels;
            int                  w = 0, h = 0;
            if (!game.Renderer().ReadPixels(pixels, w, h) ||
                !stbi_write_png(shot, w, h, 4, pixels.data(), w * 4)) {
                std::fprintf(stderr, "render_bench: cannot write %s\n", shot);
                return 1;
            }
        }
        const double busyMs = Median(busy), clearMs = Median(clear);
        bench::PrintValue("render_busy_frame_1280x720_median", busyMs, "ms");
        bench::PrintValue("render_busy_frame_1280x720_p99", Percentile(busy, 0.99), "ms");
        bench::PrintValue("render_busy_frame_1280x720_cpu_mean", busyCpu / static_cast<double>(busy.size()),
                          "ms");
        bench::PrintValue("render_world_only_frame_1280x720_median", Median(world), "ms");
        bench::PrintValue("render_clear_frame_1280x720_median", clearMs, "ms");
        bench::PrintValue("render_gather_median", Median(gatherMs), "ms");
        // Goal: the busy frame costs at most three clear-only frames.
        bench::PrintOver("render_busy", "clear", busyMs, clearMs);
        bench::PrintTimesUnder("render_busy_frame", "budget", busyMs, bench::kFrameBudgetUs / 1000.0);
        bench::PrintValue("render_draw_calls", drawCalls, "calls/frame");
        bench::PrintValue("render_world_draw_calls", worldCalls, "calls/frame");
        bench::PrintValue("render_models", static_cast<double>(models), "models/frame");

        // The same level under the open shop: its full-window shade and panel of cards.
        EventManager::OnShowUpgradeView().Raise();
        std::vector<double> shop;
        for (int f = 0; f < 60; ++f) {
            engine.Step();
            const auto start = Clock::now();
            game.Draw(false);
            game.Renderer().Finish();
            shop.push_back(Ms(Clock::now() - start));
        }
        EventManager::OnHideUpgradeView().Raise();
        bench::PrintValue("render_shop_frame_1280x720_median", Median(shop), "ms");
    }

    if (framesOnly) {
        StoredSettings::Use(nullptr);
        return 0;
    }
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "gym_render_bench";
    std::filesystem::create_directories(scratch);
    const ProcessCost bare = Launch({GYM_BARE_WINDOW, (scratch / "bare.png").string()}, 5, scratch);
    const ProcessCost gameCost =
        Launch({GYM_PROGRAM, "--screenshot", (scratch / "game.png").string(), "--frames", "1",
                "--memory-store", "--data-dir", (scratch / "data").string(), "--seed", "1"},
               5, scratch);
    if (bare.ms <= 0.0 || gameCost.ms <= 0.0) {
        std::fprintf(stderr, "render_bench: the first-frame programs failed\n");
        status = 1;
    } else {
        bench::PrintValue("first_frame_bare_window", bare.ms, "ms");
        bench::PrintValue("first_frame_game", gameCost.ms, "ms");
        bench::PrintOver("first_frame_game", "bare", gameCost.ms, bare.ms);
        bench::PrintValue("peak_rss_bare_window", bare.peakMiB, "MiB");
        bench::PrintValue("peak_rss_game", gameCost.peakMiB, "MiB");
        bench::PrintValue("peak_rss_game_above_bare", gameCost.peakMiB - bare.peakMiB, "MiB");
    }
    std::filesystem::remove_all(scratch);
    StoredSettings::Use(nullptr);
    return status;
}
