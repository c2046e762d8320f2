// Replay: plays a recording back frame by frame. Its inputs reach the game through the input
// system as the window's or a script's did; scene loads and the driver commands that changed
// the game between frames run again where they ran. Headless or in a window, a replay ends
// in the state the play ended in (StateHash compares them).
//
//   Replayer replay(recording, engine, host.Input());
//   while (replay.Ready(error)) { engine.Step(replay.Length()); replay.Consumed(); }
#pragma once

#include <sstream>
#include <string>

#include "app/Driver.h"
#include "app/Recording.h"
#include "platform/input/InputSystem.h"

namespace gym {

class GameHost;
struct Options;

class Replayer final : public InputSource {
public:
    // Installs itself as the input's source; `passthrough` (the window) is still polled, so
    // that closing it works, but what it reports is dropped.
    Replayer(const Recording& recording, Engine& engine, InputSystem& input,
             InputSource* passthrough = nullptr);
    ~Replayer() override;
    Replayer(const Replayer&)            = delete;
    Replayer& operator=(const Replayer&) = delete;

    // Runs what comes before the next frame (loads, driver commands) and readies its inputs;
    // false at the end of the recording, or with `error` set (file and line) when a step fails.
    bool   Ready(std::string& error);
    double Length() const { return m_length; } ///< the next frame's length, seconds
    // The readied frame ran.
    void Consumed();

    void Poll(InputSystem& into) override;

private:
    const Recording&   m_recording;
    Engine&            m_engine;
    InputSystem&       m_input;
    InputSource*       m_passthrough;
    InputSystem        m_dropped;
    std::ostringstream m_driverOut;
    Driver             m_driver;
    size_t             m_step    = 0; // the current Frames step
    uint32_t           m_done    = 0; // frames of it already run
    bool               m_readied = false;
    bool               m_polled  = false;
    double             m_length  = 0.0;
};

// Puts the recording's frame rate and stored progress in place; call before the first frame,
// with a memory store installed (a replay never changes the player's own progress) and the
// random generator seeded with the recording's seed before the assets were read.
void PrepareReplay(GameHost& host, const Recording& recording);

// Plays the recording headless; the exit status. With options.stateHash, prints the state
// hash at the end. A replay whose end state differs from the recorded one says so and
// returns 1.
int RunReplay(GameHost& host, const Options& options, const Recording& recording);

// The state hash line (`{"stateHash":"..."}`) on standard output, and the comparison with the
// recorded hash; the exit status.
int FinishReplay(Engine& engine, const Options& options, const Recording& recording);

} // namespace gym
