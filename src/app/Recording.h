// Recording: a play's inputs, frame by frame, with what it started from (seed, frame rate,
// window size, stored progress), written as it goes by a Recorder and read back for a replay.
// docs/recording.md describes the file.
//
//   Recorder recorder;                       // before the first frame
//   recorder.Open(path, header, error);
//   host.Input().SetRecorder(&recorder);
//   ... play ...
//   recorder.Finish(StateHash(engine));
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/InputSystem.h"

namespace gym {

class Engine;

// What a play started from.
struct RecordingHeader {
    uint64_t seed     = 0;
    int      fps      = 60;
    bool     windowed = false;
    int      width    = 540; ///< window size, UI pixels
    int      height   = 960;
    bool     autoplay = false;                           ///< the bot played (its inputs are recorded)
    std::vector<std::pair<std::string, int32_t>> stored; ///< stored keys that were set
};

// One step of a play, in order.
struct RecordedStep {
    enum class Kind : uint8_t {
        Load,   ///< `text` (a scene name) replaced the current scene between frames
        Driver, ///< `text`, a driver command that changes the game without input, ran between frames
        Frames, ///< `count` frames of `length` seconds; the first applies `reports`
    };
    Kind        kind    = Kind::Frames;
    uint32_t    count   = 0;
    double      length  = 0.0;
    uint32_t    first   = 0; ///< index of the first report in Recording::reports
    uint32_t    reports = 0;
    std::string text;
    int         line = 0; ///< of the recording file, for messages
};

struct Recording {
    RecordingHeader           header;
    std::vector<RecordedStep> steps;
    std::vector<InputReport>  reports;
    uint64_t                  frames = 0; ///< frames in the whole play
    uint64_t                  hash   = 0; ///< state hash at the end of the play
};

// Reads a recording; false with `error` naming the file and line of the first fault.
bool ReadRecording(const std::filesystem::path& path, Recording& out, std::string& error);

// The stored keys the game uses that are set now, for a header.
std::vector<std::pair<std::string, int32_t>> StoredKeysNow();

// Writes a play as it happens. Install it on the input system before the first frame.
class Recorder final : public InputRecorder {
public:
    bool Open(const std::filesystem::path& path, const RecordingHeader& header, std::string& error);
    bool IsOpen() const { return m_out.is_open(); }

    // Between frames.
    void SceneLoaded(std::string_view name);
    void DriverCommand(std::string_view line);

    void FrameApplied(const std::vector<InputReport>& reports) override;

    // Writes the end line with the frame count and the state hash; false when the file could
    // not be written whole.
    bool Finish(uint64_t hash, std::string& error);

private:
    void FlushFrames();
    void CatchUp(uint64_t beforeFrame);

    std::ofstream         m_out;
    std::filesystem::path m_path;
    Engine*               m_engine      = nullptr;
    double                m_frameLength = 1.0 / 60.0;
    uint64_t              m_lastFrame   = 0; // the last frame written (engine frame numbers)
    uint64_t              m_plain       = 0; // frames of the fixed length without input, not yet written
};

} // namespace gym
