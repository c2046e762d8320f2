// Time: the scaled game time of the running engine, as game code reads it.
#pragma once

#include <cstdint>

namespace gym {

class Time {
public:
    static double   Now();         ///< game time since start, seconds
    static float    Delta();       ///< length of this frame (or, in a physics step, of the step), seconds
    static float    PhysicsStep(); ///< fixed physics step, seconds
    static uint64_t Frame();       ///< frames begun since start
    static float    Scale();
    static void     SetScale(float scale); ///< [>= 0]
};

} // namespace gym
