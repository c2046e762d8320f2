// Recordings and replays: a headless driver play with taps, joystick, presses and commands
// that change the game directly, and a windowed play under the offscreen driver with
// synthetic mouse and key events and uneven frame lengths (the autoplay player playing in
// one of them), each recorded and replayed headless in a fresh game to the same state hash.
// Damaged recordings are refused with the file and line.
#include "app/Replay.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/Driver.h"
#include "app/GameHost.h"
#include "app/Native.h"
#include "app/Recording.h"
#include "app/StateHash.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/window/sdl/SdlWindow.h"

namespace fs = std::filesystem;

namespace gym {
namespace {

fs::path TempFile(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("gym_replay_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// One game as main starts it: seeded, its assets read, stored progress in memory.
struct Game {
    explicit Game(uint64_t seed) {
        StoredSettings::Use(&store);
        Random::Seed(seed);
        std::string error;
        EXPECT_TRUE(host->LoadAssets(GameHost::SourceAssets(), error)) << error;
    }
    ~Game() {
        host.reset();
        StoredSettings::Use(nullptr);
    }
    Engine& engine() { return host->GetEngine(); }

    MemorySettingsStore       store;
    std::unique_ptr<GameHost> host = std::make_unique<GameHost>();
};

RecordingHeader Header(uint64_t seed, bool windowed) {
    RecordingHeader h;
    h.seed     = seed;
    h.windowed = windowed;
    h.stored   = StoredKeysNow();
    return h;
}

// Replays the file headless in a fresh game, as `gym --headless --replay` does; the end state.
uint64_t ReplayHeadless(const fs::path& path, bool withoutInput = false) {
    Recording   recording;
    std::string error;
    EXPECT_TRUE(ReadRecording(path, recording, error)) << error;
    if (withoutInput) {
        for (RecordedStep& step : recording.steps) step.reports = 0;
    }
    Game game(recording.header.seed);
    PrepareReplay(*game.host, recording);
    {
        Replayer replay(recording, game.engine(), game.host->Input());
        while (replay.Ready(error)) {
            game.engine().Step(replay.Length());
            replay.Consumed();
        }
        EXPECT_EQ(error, "");
    }
    game.engine().Quit();
    return StateHash(game.engine());
}

uint64_t Finish(Game& game, Recorder& recorder) {
    game.engine().Quit();
    const uint64_t hash = StateHash(game.engine());
    std::string    error;
    EXPECT_TRUE(recorder.Finish(hash, error)) << error;
    game.host->Input().SetRecorder(nullptr);
    return hash;
}

struct DriverPlay {
    const char*              name;
    std::vector<const char*> script;
    const char*              boughtKey; ///< a stored key the play sets to 1
};

class DriverReplayTest : public ::testing::TestWithParam<DriverPlay> {};

TEST_P(DriverReplayTest, RecordedDriverPlayReplaysToTheSameState) {
    const fs::path path   = TempFile(std::string(GetParam().name) + ".rec");
    uint64_t       played = 0;
    Vec3           runnerAtEnd(0.0f);
    {
        Game game(21);
        StoredSettings::Set("BALANCE", 900); // progress from before the play
        Recorder    recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(path, Header(21, false), error)) << error;
        game.host->Input().SetRecorder(&recorder);
        std::ostringstream out;
        Driver             driver(game.engine(), out);
        driver.SetRecorder(&recorder);
        int line = 0;
        for (const char* command : GetParam().script)
            ASSERT_TRUE(driver.Execute(command, ++line)) << command << ": " << out.str();
        runnerAtEnd = FindWithTag("Player")->Position();
        played      = Finish(game, recorder);
        EXPECT_EQ(StoredSettings::Get(GetParam().boughtKey, 0), 1)
            << "the play bought " << GetParam().boughtKey;
    }
    EXPECT_GT(glm::length(runnerAtEnd), 0.5f) << "the play walked the runner";
    EXPECT_EQ(ReplayHeadless(path), played);

    // The hash sees what the inputs did: without them the replay ends elsewhere.
    EXPECT_NE(ReplayHeadless(path, true), played);
}

INSTANTIATE_TEST_SUITE_P(
    Plays, DriverReplayTest,
    ::testing::Values(DriverPlay{"Person",
                                 {"boot", "tap", "frames 30", "joystick 0.7 0.6", "seconds 2.5",
                                  "get Runner", // read-only: not recorded
                                  "raise OnShowUpgradeView", "frames 1",
                                  "press UI/UpgradeView/Panel/Cashier/Buy", "joystick -0.4 -1", "seconds 1.5",
                                  "set Runner PlayerController.speedMover 7", "joystick 0 0", "tap 300 1500",
                                  "seconds 3"},
                                 "CASHIER"},
                      // The autoplay player's inputs are recorded as a person's are.
                      DriverPlay{"Autoplay", {"boot", "autoplay on", "seconds 150"}, "IS_MONEY_HELP_SHOWN"}),
    [](const auto& p) { return std::string(p.param.name); });

class WindowedReplayTest : public ::testing::TestWithParam<bool> {};

// A windowed play under the offscreen driver: a click starts the game, a mouse drag and the
// W key walk the runner, frames last as long as real time says; with the autoplay player on,
// it makes the inputs instead.
TEST_P(WindowedReplayTest, RecordedWindowedPlayReplaysHeadlessToTheSameState) {
    const bool     autoplay = GetParam();
    const fs::path path     = TempFile(autoplay ? "autoplay.rec" : "window.rec");
    uint64_t       played   = 0;
    {
        Game        game(33);
        NativeGame  window(*game.host);
        Options     options;
        std::string error;
        ASSERT_TRUE(window.Open(options, true, error)) << error;
        Recorder        recorder;
        RecordingHeader header = Header(33, true);
        header.autoplay        = autoplay;
        ASSERT_TRUE(recorder.Open(path, header, error)) << error;
        game.host->Input().SetRecorder(&recorder);
        ASSERT_TRUE(game.engine().LoadSceneNow("Boot"));
        recorder.SceneLoaded("Boot");
        if (autoplay) window.EnableAutoplay();

        int  frame = 0;
        auto run   = [&](int n) {
            for (int i = 0; i < n; ++i, ++frame) window.Frame(1.0 / 60.0 + 0.0011 * (frame % 7), false);
        };
        auto push  = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
        auto mouse = [&](Uint32 type, int x, int y) {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.x = x;
                e.motion.y = y;
            } else {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x      = x;
                e.button.y      = y;
            }
            push(e);
        };
        auto key = [&](Uint32 type, SDL_Scancode code) {
            SDL_Event e{};
            e.type                = type;
            e.key.keysym.scancode = code;
            push(e);
        };
        run(40);
        if (autoplay) {
            run(900);
        } else {
            mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
            mouse(SDL_MOUSEBUTTONUP, 270, 480);
            run(20);
            mouse(SDL_MOUSEBUTTONDOWN, 270, 760);
            run(2);
            for (int i = 1; i <= 6; ++i) {
                mouse(SDL_MOUSEMOTION, 270 + 9 * i, 760 - 20 * i);
                run(1);
            }
            run(50);
            mouse(SDL_MOUSEBUTTONUP, 324, 640);
            key(SDL_KEYDOWN, SDL_SCANCODE_W);
            run(45);
            key(SDL_KEYUP, SDL_SCANCODE_W);
            run(30);
        }
        const Vec3 runner = FindWithTag("Player")->Position();
        EXPECT_GT(glm::length(runner), 0.5f) << "the play walked the runner";
        played = Finish(game, recorder);
    }
    EXPECT_EQ(ReplayHeadless(path), played);
}

INSTANTIATE_TEST_SUITE_P(Players, WindowedReplayTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Autoplay" : "Person"; });

// Damaged recordings: each refused with the file and line of its fault.
TEST(ReplayTest, DamagedRecordingsAreRefusedWithFileAndLine) {
    const std::string head = "gym-recording 1\nseed 4\nfps 60\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"", ":1: not a recording (it is empty)"},
        {"PK\x03\x04 zipped\n", ":1: not a recording"},
        {"gym-recording 9\n", ":1: recording version 9 is not known"},
        {head + "load Boot\nframes 10\n", ":5: the recording has no end line: it was cut short"},
        {head + "load Boot\nframes 10\nend 11 0123456789abcdef\n", ":6: end: the recording holds 10 frames"},
        {head + "frames 1x\n", ":4: frames: expected a count"},
        {head + "frame -0.5\n", ":4: frame: expected a frame length"},
        {head + "stick 3 0\n", ":4: stick: each value is from -1 to 1"},
        {head + "down nan 4\n", ":4: down: expected two numbers"},
        {head + "window 0 400\n", ":4: window: a size from 1"},
        {head + "load ../../etc/passwd\n", ":4: load: expected a scene name"},
        {head + "driver quit\n", ":4: driver: expected one of the commands"},
        {head + "down 5 5\nend 0 0123456789abcdef\n", ":5: end: inputs before it have no frame"},
        {head + "frames 2\nseed 5\n", ":5: \"seed\" belongs before"},
        {head + "frames 2\nwarp 9\n", ":5: unknown line \"warp\""},
        {head + "fps 0\n", ":4: fps: expected a frame rate"},
        {head + "stored BALANCE 99999999999\n", ":4: stored: expected NAME VALUE"},
        {head + "frames 2\nend 2 xyz\n", ":5: end: expected FRAMES HASH"},
        {head + "frames 2\nend 2 0123456789abcdef\nframes 1\n", ":6: \"frames\" after the end line"},
    };
    const fs::path path = TempFile("damaged.rec");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path, std::ios::binary) << c.text;
        Recording   recording;
        std::string error;
        EXPECT_FALSE(ReadRecording(path, recording, error));
        EXPECT_NE(error.find(path.string() + c.message), std::string::npos) << error;
    }
    std::string error;
    Recording   recording;
    EXPECT_FALSE(ReadRecording(TempFile("missing.rec"), recording, error));
    EXPECT_NE(error.find("cannot read the recording"), std::string::npos) << error;
}

} // namespace
} // namespace gym
