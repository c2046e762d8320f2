// Autoplay: a simple bot that plays the current level through the joystick, as a person
// would: it taps the main menu away, walks to a supply zone, waits there while the stack
// fills, walks to a workout machine and waits there while the drinks are handed over, and
// starts again with the other kind of drink. Screenshots and demos use it.
#pragma once

#include "platform/math/Math.h"

namespace gym {

class Autoplay {
public:
    // Sets the joystick for the next frame; call once per frame before it runs.
    void Step(double now);

private:
    enum class Phase { Fetch, Serve };
    Phase  m_phase     = Phase::Fetch;
    bool   m_water     = false;
    double m_arrived   = -1.0; // game time of arrival at the target; < 0: on the way
    double m_lastTap   = -10.0;
    double m_phaseFrom = 0.0;
    int    m_machine   = 0;
};

} // namespace gym
