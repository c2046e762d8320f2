/*
 * Answers time questions from one installed clock, held by pointer, and with fixed values while
 * none is installed: zero time, delta and frame, a 0.02 s physics step and scale 1.
 */
#include "platform/time/Time.h"

#include <algorithm>

#include "platform/time/FrameClock.h"

namespace gym {

namespace {
constinit FrameClock* g_clock = nullptr;

const FrameClock* ClockOf() { return g_clock; }
} // namespace

void Time::Install(FrameClock* clock) { g_clock = clock; }

double Time::Now() {
    const FrameClock* c = ClockOf();
    return c ? c->now : 0.0;
}

float Time::Delta() {
    const FrameClock* c = ClockOf();
    // The 1e-4 floor matches FrameClock::NextPhysicsStep, so the length read here is the one the
    // step moves by.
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
    // A negative scale becomes 0, which halts game time; without a clock the call is dropped.
    if (g_clock) g_clock->scale = std::max(0.0f, scale);
}

} // namespace gym
