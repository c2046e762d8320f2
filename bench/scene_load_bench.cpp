// Reading scenes: the start-up read of the real assets folder, a level load, and a 50 MB scene
// file (Level1's objects over and over) read as start-up reads every scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchReport.h"
#include "core/GameHost.h"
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

// A scene of about `bytes` bytes: Level1's objects repeated, each copy's roots renamed apart.
std::string BigScene(size_t bytes) {
    std::ifstream      in(GameHost::SourceAssets() / "scenes" / "Level1.json");
    std::ostringstream text;
    text << in.rdbuf();
    const nlohmann::json level = nlohmann::json::parse(text.str());
    std::string          out   = R"({"scene": "Big", "objects": [)";
    for (int copy = 0; out.size() < bytes; ++copy) {
        for (const nlohmann::json& object : level["objects"]) {
            if (out.back() != '[') out += ",";
            out += object.dump();
        }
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
