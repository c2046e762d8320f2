#include "platform/time/Time.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace gym {

namespace {
const FrameClock* ClockOf() {
    Engine* e = Engine::Current();
    return e ? &e->Clock() : nullptr;
}
} // namespace

double Time::Now() {
    const FrameClock* c = ClockOf();
    return c ? c->now : 0.0;
}

float Time::Delta() {
    const FrameClock* c = ClockOf();
    if (!c) return 0.0f;
    // A physics step is a step of game time, which is already scaled.
    return static_cast<float>(c->inPhysics ? std::max(1e-4, c->physicsStep) : c->delta);
}

float Time::PhysicsStep() {
    const FrameClock* c = ClockOf();
    return c ? static_cast<float>(c->physicsStep) : 0.02f;
}

uint64_t Time::Frame() {
    const FrameClock* c = ClockOf();
    return c ? c->frame : 0;
}

float Time::Scale() {
    const FrameClock* c = ClockOf();
    return c ? static_cast<float>(c->scale) : 1.0f;
}

void Time::SetScale(float scale) {
    if (Engine* e = Engine::Current()) e->Clock().scale = std::max(0.0f, scale);
}

} // namespace gym
