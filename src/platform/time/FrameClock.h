// FrameClock: the engine's game time, frame count and fixed physics steps.
//
// Game time is kept as a product, not as a running sum of frame lengths, so it does not drift:
// a run is a stretch of frames of equal (scaled) length, and `now` is the run's start plus the
// run's frame count times that length. Headless, a whole game is one run, so frame n reads
// n × frame length to the last bit, after an hour as after a second. Physics steps are counted
// the same way.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gym {

struct FrameClock {
    double   now         = 0.0;        ///< game time since start, seconds (set by BeginFrame)
    double   delta       = 1.0 / 60.0; ///< this frame's scaled length, seconds
    double   frameLength = 1.0 / 60.0; ///< unscaled fixed frame length (headless), seconds
    double   realDelta   = 1.0 / 60.0; ///< this frame's unscaled length as the frontend gave it, seconds
    double   physicsStep = 0.02;       ///< fixed physics step, seconds. [> 0]
    double   physicsTime = 0.0;        ///< game time the physics has reached, seconds
    double   scale       = 1.0;        ///< time scale. [>= 0]
    uint64_t frame       = 0;          ///< frames begun since start
    bool     inPhysics   = false;

    // A frame of `realDelta` unscaled seconds begins.
    void BeginFrame(double realDelta) {
        ++frame;
        this->realDelta = realDelta;
        delta           = std::max(0.0, realDelta) * scale;
        if (delta != m_runDelta) {
            m_runStart  = now;
            m_runDelta  = delta;
            m_runFrames = 0;
        }
        ++m_runFrames;
        now = m_runStart + m_runDelta * static_cast<double>(m_runFrames);
    }

    // Moves the physics on by one fixed step when one is due by `now`; false when none is.
    bool NextPhysicsStep() {
        const double step = std::max(1e-4, physicsStep);
        if (step != m_stepLength) {
            m_stepStart  = physicsTime;
            m_stepLength = step;
            m_steps      = 0;
        }
        const double next = m_stepStart + m_stepLength * static_cast<double>(m_steps + 1);
        // Both sides are products exact to a few units in the last place.
        if (next > now + kSlack) return false;
        ++m_steps;
        physicsTime = next;
        return true;
    }

    // What two game times computed from different products may differ by and still be equal.
    static constexpr double kSlack = 1e-9;

private:
    double   m_runStart   = 0.0;
    double   m_runDelta   = -1.0;
    uint64_t m_runFrames  = 0;
    double   m_stepStart  = 0.0;
    double   m_stepLength = -1.0;
    uint64_t m_steps      = 0;
};

} // namespace gym
