/*
 * Drives a live engine from a parsed recording and checks where it ends. For each frame Ready runs
 * the loads and driver commands due before it, the engine steps by Length, Poll hands over the
 * frame's inputs, and Consumed counts it as run. The calls have to keep that order. At the end the
 * state hash is compared with the recorded one, and a difference becomes exit status 1.
 */
#include "app/Replay.h"

#include <iostream>
#include <memory>

#include "app/GameHost.h"
#include "app/Options.h"
#include "app/StateHash.h"
#include "platform/engine/Engine.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace gym {

// Keeps references to its arguments, so they have to outlive it.
Replayer::Replayer(const Recording& recording, Engine& engine, InputSystem& input, InputSource* passthrough)
    : m_recording(recording), m_engine(engine), m_input(input), m_passthrough(passthrough),
      m_driver(engine, m_driverOut) {
    m_input.SetSource(this);
}

Replayer::~Replayer() { m_input.SetSource(m_passthrough); }

bool Replayer::Ready(std::string& error) {
    // A second call before Consumed must not run loads or commands again.
    if (m_readied) return true;
    const auto& steps = m_recording.steps;
    while (m_step < steps.size()) {
        const RecordedStep& s = steps[m_step];
        if (s.kind == RecordedStep::Kind::Frames) {
            if (m_done < s.count) break;
            ++m_step;
            // Poll gives out inputs only while this is 0, so each new step has to start there.
            m_done = 0;
            continue;
        }
        if (s.kind == RecordedStep::Kind::Load) {
            if (!m_engine.LoadSceneNow(s.text)) {
                error =
                    "line " + std::to_string(s.line) + ": load " + s.text + ": " + m_engine.LastLoadError();
                return false;
            }
        } else {
            // Keeps the output of earlier commands out of this one's error message.
            m_driverOut.str({});
            if (!m_driver.Execute(s.text, s.line)) {
                error = "line " + std::to_string(s.line) + ": " + s.text + ": " + m_driverOut.str();
                while (!error.empty() && error.back() == '\n') error.pop_back();
                return false;
            }
        }
        ++m_step;
    }
    // The end of the recording: `error` stays untouched, which is how callers tell it from a
    // failed step.
    if (m_step >= steps.size()) return false;
    m_length  = steps[m_step].length;
    m_readied = true;
    m_polled  = false;
    return true;
}

void Replayer::Consumed() {
    if (!m_readied) return;
    m_readied = false;
    ++m_done;
}

void Replayer::Poll(InputSystem& into) {
    if (m_passthrough) {
        m_passthrough->Poll(m_dropped);
        m_dropped.ApplyPending();
    }
    // The frame's reports, once, in its first frame.
    if (!m_readied || m_polled || m_done != 0) return;
    // A second poll in the same frame would apply the inputs twice.
    m_polled              = true;
    const RecordedStep& s = m_recording.steps[m_step];
    for (uint32_t i = 0; i < s.reports; ++i) into.Report(m_recording.reports[s.first + i]);
}

void PrepareReplay(GameHost& host, const Recording& recording) {
    host.GetEngine().Clock().frameLength = 1.0 / recording.header.fps;
    for (const auto& [name, value] : recording.header.stored) StoredSettings::Set(name, value);
}

int FinishReplay(Engine& engine, const Options& options, const Recording& recording) {
    // The hash is taken after the quit, whether the game asked for it or the recording ran out.
    if (!engine.QuitRequested()) engine.Quit();
    const uint64_t hash = StateHash(engine);
    if (options.stateHash) std::cout << "{\"stateHash\":\"" << HashText(hash) << "\"}" << std::endl;
    if (hash != recording.hash) {
        std::cerr << "gym: the replay of \"" << options.replayPath << "\" ends in state " << HashText(hash)
                  << ", the play it recorded in " << HashText(recording.hash) << "\n";
        return 1;
    }
    return 0;
}

int RunReplay(GameHost& host, const Options& options, const Recording& recording) {
    Engine&     engine = host.GetEngine();
    std::string error;
    {
        // The block ends the Replayer, which gives up its place as input source before the result
        // is reported.
        Replayer replay(recording, engine, host.Input());
        while (!engine.QuitRequested() && replay.Ready(error)) {
            engine.Step(replay.Length());
            replay.Consumed();
        }
    }
    if (!error.empty()) {
        std::cerr << "gym: " << options.replayPath << ": " << error << "\n";
        return 1;
    }
    return FinishReplay(engine, options, recording);
}

} // namespace gym
