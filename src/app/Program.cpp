#include "app/Program.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/Driver.h"
#include "app/OutputFile.h"
#include "app/Replay.h"
#include "app/StateHash.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace fs = std::filesystem;

namespace gym {

namespace {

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

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "gym";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/gym";
    return fs::current_path() / "gym-data";
}

Program::Program() = default;

Program::~Program() {
    if (!m_finished) Finish();
}

void Program::UseStore(std::unique_ptr<SettingsStore> store) { m_store = std::move(store); }

bool Program::Fail(const std::string& text, int status) {
    std::cerr << "gym: " << text << "\n";
    m_status = status;
    return false;
}

bool Program::Start(const Options& options, const char* argv0) {
    m_options = options;
    std::string error;

    // An output written over a file the game keeps (the stored progress, a damaged one kept
    // aside, the analytics log) or over the script this run reads would lose it: refused before
    // anything is written.
    const fs::path dataDir   = m_options.dataDir.empty() ? DefaultDataDir() : fs::path(m_options.dataDir);
    const fs::path dataStore = dataDir / "progress.db";
    const fs::path storeFile = m_options.storePath.empty() ? dataStore : fs::path(m_options.storePath);
    const auto     quoted    = [](const fs::path& path) { return "\"" + path.string() + "\""; };
    for (const auto& [option, output] :
         {std::pair{"--screenshot", m_options.screenshotPath}, std::pair{"--record", m_options.recordPath}}) {
        if (output.empty()) continue;
        std::string what;
        for (const fs::path& store : {storeFile, dataStore}) {
            if (!what.empty()) break;
            if (NamesStoredProgress(output, store)) {
                what = "is the stored progress (" + quoted(store) + " or its journal)";
            } else if (NamesKeptAsideStore(output, store)) {
                what = "is stored progress kept aside as damaged (beside " + quoted(store) + ")";
            }
        }
        if (what.empty() && NamesFile(output, dataDir / "analytics.jsonl")) {
            what = "is the game's analytics log (" + quoted(dataDir / "analytics.jsonl") + ")";
        }
        if (what.empty() && !m_options.scriptPath.empty() && NamesFile(output, m_options.scriptPath)) {
            what = "is the script this run reads (--script)";
        }
        if (!what.empty())
            return Fail(std::string(option) + " " + quoted(output) + " " + what + "; choose another file", 2);
    }
    // The store's file holds a database: the analytics log or the script would be taken for a
    // damaged store and moved aside.
    if (!m_options.storePath.empty() && !m_options.memoryStore) {
        std::string what;
        if (NamesFile(storeFile, dataDir / "analytics.jsonl")) {
            what = "is the game's analytics log (" + quoted(dataDir / "analytics.jsonl") + ")";
        } else if (!m_options.scriptPath.empty() && NamesFile(storeFile, m_options.scriptPath)) {
            what = "is the script this run reads (--script)";
        }
        if (!what.empty())
            return Fail("--store " + quoted(storeFile) + " " + what + "; choose another file", 2);
    }

    // A replay takes its seed, frame rate and stored progress from the recording.
    if (!m_options.replayPath.empty()) {
        if (!ReadRecording(m_options.replayPath, m_recording, error)) return Fail(error);
        m_options.seed = m_recording.header.seed;
        m_options.fps  = m_recording.header.fps;
    }

    m_seed = m_options.seed.value_or(
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::cerr << "gym: seed " << m_seed << "\n";

    // Every asset is read and checked before anything is written.
    m_host = std::make_unique<GameHost>();
    m_host->Parts().random.Seed(m_seed);
    Engine& engine             = m_host->GetEngine();
    engine.Clock().frameLength = 1.0 / m_options.fps;
    const fs::path assets =
        m_options.assetsDir.empty() ? DefaultAssets(argv0) : fs::path(m_options.assetsDir);
    // A window's GL driver takes long to start: the window opens while another thread reads
    // the assets (it touches nothing they fill). Their errors come first; a window that
    // failed is tried again, and its error told, where the game opens it. The browser has
    // no threads for us: there the assets are read first.
    m_native = std::make_unique<NativeGame>(*m_host);
    if (m_browser) m_native->UseBrowserRules();
    const bool replaying   = !m_options.replayPath.empty();
    const bool opensWindow = !replaying && (!m_options.screenshotPath.empty() || !m_options.headless);
    bool       loaded      = false;
    if (opensWindow) {
        if (!m_options.screenshotPath.empty()) UseOffscreenDriver();
#ifdef __EMSCRIPTEN__
        loaded = m_host->LoadAssets(assets, error);
        std::string windowError;
        if (loaded) m_native->OpenWindow(m_options, false, windowError);
#else
        std::thread reader([&] { loaded = m_host->LoadAssets(assets, error); });
        std::string windowError;
        m_native->OpenWindow(m_options, !m_options.screenshotPath.empty(), windowError);
        reader.join();
#ifdef __GLIBC__
        // What reading left freed (the files' parsed text, on the reader's own heap) goes back
        // to the system before the level is built beside it.
        malloc_trim(0);
#endif
#endif
    } else {
        loaded = m_host->LoadAssets(assets, error);
    }
    if (!loaded) return Fail(error);

    if (!m_options.scriptPath.empty()) {
        m_script.open(m_options.scriptPath);
        if (!m_script) return Fail("cannot read the script \"" + m_options.scriptPath + "\"");
    }

    if (m_store) {
        // given by the frontend
    } else if (m_options.memoryStore || replaying) { // a replay never changes the player's progress
        m_store = std::make_unique<MemorySettingsStore>();
    } else {
        m_store = SqliteSettingsStore::Open(m_options.storePath.empty() ? dataDir / "progress.db"
                                                                        : fs::path(m_options.storePath));
    }
    m_host->Parts().settings.Use(m_store.get());
    m_analytics = std::make_unique<JsonLinesAnalytics>(dataDir / "analytics.jsonl");
    Analytics::Use(replaying ? nullptr : m_analytics.get()); // a replay is not a play of its own

    if (!m_options.recordPath.empty()) {
        RecordingHeader header;
        header.seed     = m_seed;
        header.fps      = m_options.fps;
        header.windowed = !m_options.headless;
        header.width    = m_options.width;
        header.height   = m_options.height;
        header.autoplay = m_options.autoplay;
        header.stored   = StoredKeysNow();
        if (!m_recorder.Open(m_options.recordPath, header, error)) return Fail(error);
        m_host->Input().SetRecorder(&m_recorder);
    }

    // Headless and not drawing: no one reads the UI's rectangles between frames.
    if (m_options.headless && m_options.screenshotPath.empty()) m_host->Ui().SetLayoutEveryFrame(false);

    if (replaying) {
        PrepareReplay(*m_host, m_recording);
        m_status = m_options.headless ? RunReplay(*m_host, m_options, m_recording)
                                      : RunWindowedReplay(*m_host, m_options, m_recording);
    } else if (!m_options.screenshotPath.empty()) {
        m_status = RunScreenshot(*m_host, *m_native, m_options, m_script.is_open() ? &m_script : nullptr);
    } else if (!m_options.headless) {
        m_windowed = StartWindowed(*m_host, *m_native, m_options, &m_recorder, m_status);
        return m_windowed;
    } else {
        Driver driver(engine, std::cout);
        driver.SetRecorder(&m_recorder);
        if (m_options.autoplay) driver.EnableAutoplay();
        if (m_options.autoplay && !m_script.is_open()) {
            m_status = driver.PlayOn(); // plays until killed
        } else {
            m_status = driver.Run(m_script.is_open() ? static_cast<std::istream&>(m_script) : std::cin);
        }
        // The end of the commands ends the game as a quit does.
        if (!driver.QuitRequested() && m_status == 0) engine.Quit();
    }
    return false;
}

bool Program::Frame(int* rest) {
    if (rest) *rest = 0;
    if (!m_windowed || m_finished) return false;
    return m_native->PlayFrame(rest);
}

int Program::Finish() {
    if (m_finished) return m_status;
    m_finished = true;
    // The state at the end is taken once the game has quit, in a play as in its replay.
    if (m_host && m_options.replayPath.empty() && (m_recorder.IsOpen() || m_options.stateHash)) {
        Engine& engine = m_host->GetEngine();
        if (!engine.QuitRequested()) engine.Quit();
        const uint64_t hash = StateHash(engine);
        if (m_options.stateHash) std::cout << "{\"stateHash\":\"" << HashText(hash) << "\"}" << std::endl;
        std::string error;
        if (!m_recorder.Finish(hash, error)) {
            std::cerr << "gym: " << error << "\n";
            if (m_status == 0) m_status = 1;
        }
        m_host->Input().SetRecorder(nullptr);
    }
    Analytics::Use(nullptr);
    if (m_host) m_host->Parts().settings.Use(nullptr);
    return m_status;
}

} // namespace gym
