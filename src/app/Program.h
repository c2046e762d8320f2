// Program: one run of the gym program as an object, from its options to its exit status. The
// state of the run (the host, the store, the analytics file, the recorder, the window) lives on
// it rather than on main's stack, so that a frontend without a loop of its own (the browser's
// frame callback) can run the windowed game one frame at a time:
//
//   Program program;
//   if (program.Start(options)) while (program.Frame()) {}   // native; the web calls Frame()
//   return program.Finish();                                  // from its frame callback
//
// Headless runs, replays and screenshots have no frames to hand out: Start runs them to the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/GameHost.h"
#include "app/Native.h"
#include "app/Options.h"
#include "app/Recording.h"

namespace gym {

class JsonLinesAnalytics;
class SettingsStore;

class Program {
public:
    Program();
    ~Program();
    Program(const Program&)            = delete;
    Program& operator=(const Program&) = delete;

    // Reads the assets, opens the store and the analytics file, then either runs a run that
    // needs no window frames to its end (false) or opens the window and boots the game (true:
    // call Frame() until it returns false). After false, Finish() gives the exit status.
    // `argv0` helps find the installed assets when options.assetsDir is empty.
    bool Start(const Options& options, const char* argv0 = "");
    // The store Start uses instead of opening options' file (the browser build's); before Start.
    void UseStore(std::unique_ptr<SettingsStore> store);
    // The window follows the browser's rules (NativeGame::UseBrowserRules); before Start.
    void UseBrowserRules() { m_browser = true; }

    // One frame of the windowed game at the real pace; false once the game has quit (and for
    // a run that Start finished). `rest`, when given, is how long the native loop may sleep
    // before the next frame (milliseconds): the pause overlay needs no full frame rate.
    bool Frame(int* rest = nullptr);

    // Ends the run (the state hash and the recording's last line, when asked for) and
    // uninstalls the store and the analytics sink; the exit status.
    int Finish();

    GameHost&      Host() { return *m_host; }
    NativeGame&    Game() { return *m_native; }
    const Options& GetOptions() const { return m_options; }

private:
    bool Fail(const std::string& text, int status = 1);

    Options                             m_options;
    Recording                           m_recording;
    uint64_t                            m_seed = 0;
    std::unique_ptr<GameHost>           m_host;
    std::unique_ptr<NativeGame>         m_native;
    std::unique_ptr<SettingsStore>      m_store;
    std::unique_ptr<JsonLinesAnalytics> m_analytics;
    Recorder                            m_recorder;
    std::ifstream                       m_script;
    int                                 m_status   = 0;
    bool                                m_windowed = false; // Frame() runs the game
    bool                                m_finished = false;
    bool                                m_browser  = false;
};

// The data folder of a native run: $XDG_DATA_HOME/gym, else ~/.local/share/gym.
std::filesystem::path DefaultDataDir();

} // namespace gym
