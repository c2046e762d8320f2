// The command line of the gym program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gym {

struct Options {
    bool                    headless    = false;
    bool                    memoryStore = false;
    bool                    help        = false;
    std::string             dataDir;   ///< holds progress.db and analytics.jsonl
    std::string             storePath; ///< overrides the store file
    std::string             assetsDir;
    std::string             scriptPath; ///< headless commands; empty: standard input
    std::optional<uint64_t> seed;
    int                     fps = 60;          ///< headless frame rate
    std::string             recordPath;        ///< write the play's inputs here (docs/recording.md)
    std::string             replayPath;        ///< play a recording back instead of taking input
    bool                    stateHash = false; ///< print the game state's hash at the end

    // The windowed game and offscreen screenshots.
    bool        fullscreen = false;
    bool        autoplay   = false; ///< the autoplay player plays (headless, windowed, screenshots)
    std::string screenshotPath;     ///< write frame `frames` as a PNG, offscreen, and end
    int         frames = 120;       ///< the frame a screenshot shows. [1, 100000]
    int         width  = 540;       ///< window size, UI pixels. [64, 8192]
    int         height = 960;
};

// False with `error` set for an unknown option or a bad value.
bool        ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
const char* UsageText();

} // namespace gym
