// Time: the scaled game time of the running engine, as game code reads it. The engine points
// these calls at its clock while it runs a frame, a load or its teardown, and between frames
// while it is the newest engine alive; with no engine they read time zero at scale 1.
#pragma once

#include <cmath>
#include <cstdint>

namespace gym {

struct FrameClock;

// A duration written as a float (0.2f) is the float nearest to what was written, a hair above
// or below it: 0.2f is 0.2000000030. Timers count such a duration from the lowest number that
// rounds to it, so a wait written as 0.2 ends on the frame at 0.2 s, not one frame later.
inline double AsWritten(float seconds) {
    if (!(seconds > 0.0f)) return 0.0;
    const double below = std::nextafter(seconds, 0.0f);
    return (static_cast<double>(seconds) + below) * 0.5;
}

class Time {
public:
    static double   Now();         ///< game time since start, seconds
    static float    Delta();       ///< length of this frame (or, in a physics step, of the step), seconds
    static float    PhysicsStep(); ///< fixed physics step, seconds
    static uint64_t Frame();       ///< frames begun since start
    static float    Scale();
    static void     SetScale(float scale); ///< [>= 0]

    // The clock the calls above read (none: no engine). Installed by the engine.
    static void Install(FrameClock* clock);
};

} // namespace gym
