// Reading scenes: the start-up read of the real assets folder, a level load (and the building of
// its scene alone), and a 50 MB scene file (some 200,000 crates) read as start-up
// reads every scene.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "app/GameHost.h"
#include "platform/log/Log.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

using namespace gym;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A scene of about `bytes` bytes: crates in rows, each a root with a collider and an obstacle
// and two children, the second pointing nowhere (so the file reads the same as the game grows).
std::string BigScene(size_t bytes) {
    std::string out = R"({"scene": "Big", "objects": [)";
    for (int i = 0; out.size() < bytes; ++i) {
        if (i > 0) out += ",";
        out += R"({"name": "Crate)" + std::to_string(i) + R"(", "tag": "CRATE", "position": [)" +
               std::to_string(i % 100) + ", 0, " + std::to_string(i / 100) +
               R"(], "components": [{"type": "Collider", "size": [1, 1, 1]}, {"type": "NavObstacle"}],)"
               R"( "children": [{"name": "Lid", "position": [0, 1, 0]},)"
               R"( {"name": "Label", "active": false, "scale": 0.5}]})";
    }
    return out + "]}";
}

} // namespace

int main() {
    Log::SetStderr(false);
    MemorySettingsStore store;
    StoredSettings::Use(&store);

    GameHost    host;
    std::string error;
    const auto  start = Clock::now();
    if (!host.LoadAssets(GameHost::SourceAssets(), error)) {
        std::fprintf(stderr, "scene_load_bench: %s\n", error.c_str());
        return 1;
    }
    bench::PrintValue("assets_read", MsSince(start), "ms");

    std::vector<double> loads;
    for (int i = 0; i < 21; ++i) {
        const auto begin = Clock::now();
        if (!host.GetEngine().LoadSceneNow("Level1")) return 1;
        loads.push_back(MsSince(begin));
    }
    bench::PrintValue("level1_load_median", Median(loads), "ms");

    // The scene alone, asleep: what a load costs before the scene wakes up.
    // Level1, and Level10, the largest scene.
    for (const char* level : {"Level1", "Level10"}) {
        std::vector<double> builds;
        for (int i = 0; i < 21; ++i) {
            const auto             begin = Clock::now();
            std::unique_ptr<Scene> scene = host.Files().BuildScene(level, error);
            if (!scene) return 1;
            builds.push_back(MsSince(begin));
        }
        std::string name = level;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bench::PrintValue(name + "_build_median", Median(builds), "ms");
    }

    const std::string big = BigScene(size_t{50} << 20);
    SceneFiles        files;
    const auto        begin = Clock::now();
    if (!files.AddSceneText("Big.json", big, host.GetEngine().Templates(), error)) {
        std::fprintf(stderr, "scene_load_bench: %s\n", error.c_str());
        return 1;
    }
    bench::PrintValue("scene_50mb_read", MsSince(begin), "ms");
    StoredSettings::Use(nullptr);
    return 0;
}
