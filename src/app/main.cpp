// The gym program: reads the assets, opens the stored progress and the analytics file, and runs
// the game headless (driver commands in, JSON lines out) or, once it exists, in a window.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/Driver.h"
#include "app/Native.h"
#include "app/Options.h"
#include "app/GameHost.h"
#include "app/Recording.h"
#include "app/Replay.h"
#include "app/StateHash.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace fs = std::filesystem;
using namespace gym;

namespace {

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "gym";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/gym";
    return fs::current_path() / "gym-data";
}

// The installed assets (next to the program or in ../share/gym), else the source tree's.
fs::path DefaultAssets(const char* argv0) {
    std::error_code ec;
    const fs::path  exe = fs::canonical("/proc/self/exe", ec);
    const fs::path  dir = ec ? fs::path(argv0).parent_path() : exe.parent_path();
    for (const fs::path& candidate : {dir / "assets", dir / ".." / "share" / "gym" / "assets"}) {
        if (fs::is_directory(candidate / "scenes", ec)) return candidate;
    }
    return GameHost::SourceAssets();
}

} // namespace

int main(int argc, char** argv) {
    Options     options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "gym: " << error << "\n" << UsageText();
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }

    // A replay takes its seed, frame rate and stored progress from the recording.
    Recording recording;
    if (!options.replayPath.empty()) {
        if (!ReadRecording(options.replayPath, recording, error)) {
            std::cerr << "gym: " << error << "\n";
            return 1;
        }
        options.seed = recording.header.seed;
        options.fps  = recording.header.fps;
    }

    const uint64_t seed = options.seed.value_or(
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    Random::Seed(seed);
    std::cerr << "gym: seed " << seed << "\n";

    // Every asset is read and checked before anything is written.
    GameHost host;
    Engine&  engine            = host.GetEngine();
    engine.Clock().frameLength = 1.0 / options.fps;
    const fs::path assets = options.assetsDir.empty() ? DefaultAssets(argv[0]) : fs::path(options.assetsDir);
    // A window's GL driver takes long to start: the window opens while another thread reads
    // the assets (it touches nothing they fill). Their errors come first; a window that
    // failed is tried again, and its error told, where the game opens it.
    NativeGame native(host);
    const bool opensWindow = options.replayPath.empty() && (!options.screenshotPath.empty() || !options.headless);
    bool       loaded      = false;
    if (opensWindow) {
        if (!options.screenshotPath.empty()) UseOffscreenDriver();
        std::thread reader([&] { loaded = host.LoadAssets(assets, error); });
        std::string windowError;
        native.OpenWindow(options, !options.screenshotPath.empty(), windowError);
        reader.join();
    } else {
        loaded = host.LoadAssets(assets, error);
    }
    if (!loaded) {
        std::cerr << "gym: " << error << "\n";
        return 1;
    }

    std::ifstream script;
    if (!options.scriptPath.empty()) {
        script.open(options.scriptPath);
        if (!script) {
            std::cerr << "gym: cannot read the script \"" << options.scriptPath << "\"\n";
            return 1;
        }
    }

    const fs::path dataDir = options.dataDir.empty() ? DefaultDataDir() : fs::path(options.dataDir);
    std::unique_ptr<SettingsStore> store;
    const bool                     replaying = !options.replayPath.empty();
    if (options.memoryStore || replaying) { // a replay never changes the player's progress
        store = std::make_unique<MemorySettingsStore>();
    } else {
        store = SqliteSettingsStore::Open(options.storePath.empty() ? dataDir / "progress.db"
                                                                    : fs::path(options.storePath));
    }
    StoredSettings::Use(store.get());
    JsonLinesAnalytics analytics(dataDir / "analytics.jsonl");
    Analytics::Use(replaying ? nullptr : &analytics); // a replay is not a play of its own

    Recorder recorder;
    if (!options.recordPath.empty()) {
        RecordingHeader header;
        header.seed     = seed;
        header.fps      = options.fps;
        header.windowed = !options.headless;
        header.width    = options.width;
        header.height   = options.height;
        header.autoplay = options.autoplay;
        header.stored   = StoredKeysNow();
        if (!recorder.Open(options.recordPath, header, error)) {
            std::cerr << "gym: " << error << "\n";
            return 1;
        }
        host.Input().SetRecorder(&recorder);
    }

    // Headless and not drawing: no one reads the UI's rectangles between frames.
    if (options.headless && options.screenshotPath.empty()) host.Ui().SetLayoutEveryFrame(false);

    int status;
    if (replaying) {
        PrepareReplay(host, recording);
        status = options.headless ? RunReplay(host, options, recording) : RunWindowedReplay(host, options, recording);
    } else if (!options.screenshotPath.empty()) {
        status = RunScreenshot(host, native, options, script.is_open() ? &script : nullptr);
    } else if (!options.headless) {
        status = RunWindowed(host, native, options, &recorder);
    } else {
        Driver driver(engine, std::cout);
        driver.SetRecorder(&recorder);
        if (options.autoplay) driver.EnableAutoplay();
        if (options.autoplay && !script.is_open()) {
            status = driver.PlayOn(); // plays until killed
        } else {
            status = driver.Run(script.is_open() ? static_cast<std::istream&>(script) : std::cin);
        }
        // The end of the commands ends the game as a quit does.
        if (!driver.QuitRequested() && status == 0) engine.Quit();
    }
    // The state at the end is taken once the game has quit, in a play as in its replay.
    if (!replaying && (recorder.IsOpen() || options.stateHash)) {
        if (!engine.QuitRequested()) engine.Quit();
        const uint64_t hash = StateHash(engine);
        if (options.stateHash) std::cout << "{\"stateHash\":\"" << HashText(hash) << "\"}" << std::endl;
        if (!recorder.Finish(hash, error)) {
            std::cerr << "gym: " << error << "\n";
            if (status == 0) status = 1;
        }
        host.Input().SetRecorder(nullptr);
    }
    Analytics::Use(nullptr);
    StoredSettings::Use(nullptr);
    return status;
}
