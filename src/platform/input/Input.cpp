/*
 * Connects static calls to the input system of an engine. Reads return that system's current
 * frame, or a shared neutral one when there is no system. Scripted calls only queue or set pending
 * values there, which the system applies when it begins a frame.
 */
#include "platform/input/Input.h"

#include <string>

#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"

namespace gym {

namespace {

// Unlike the reads, a script call without a system logs an error, since its input would otherwise
// vanish unnoticed.
InputSystem* System(const char* what) {
    InputSystem* system = PlayingSystem<InputSystem>();
    if (!system)
        Log::Error(std::string("Input: no input system is installed; the scripted ") + what + " is ignored");
    return system;
}

const FrameInput kNeutral;

} // namespace

const FrameInput& Input::Of(const Scene* scene) {
    const InputSystem* system = scene ? scene->System<InputSystem>() : nullptr;
    return system ? system->Current() : kNeutral;
}

const FrameInput& Input::Of(const Component& reader) { return Of(reader.GetScene()); }

const FrameInput& Input::Frame() {
    const InputSystem* system = PlayingSystem<InputSystem>();
    return system ? system->Current() : kNeutral;
}

void Input::ScriptTap(std::optional<Vec2> at) {
    InputSystem* system = System("tap");
    if (!system) return;
    // With no position given, a 1080 by 1920 window gives (540, 960).
    const Vec2 where = at.value_or(system->PendingWindowSize() * 0.5f);
    system->PointerDown(where);
    // Leaves the release in the queue for the next applied frame; without the break both would be
    // applied together and no frame would show the pointer held.
    system->FrameBreak();
    system->PointerUp(where);
}

void Input::ScriptPointerDown(Vec2 at) {
    if (InputSystem* system = System("pointer press")) system->PointerDown(at);
}

void Input::ScriptPointerMove(Vec2 at) {
    if (InputSystem* system = System("pointer move")) system->PointerMove(at);
}

void Input::ScriptPointerUp() {
    if (InputSystem* system = System("pointer release")) system->PointerUp();
}

void Input::ScriptJoystick(float h, float v) {
    InputSystem* system = System("joystick");
    if (!system) return;
    // A stick at exactly zero is stored as no value, which ends the scripting and does not pin
    // joysticks to the centre.
    if (h == 0.0f && v == 0.0f) {
        system->SetScriptedStick(std::nullopt);
    } else {
        system->SetScriptedStick(Vec2(h, v));
    }
}

void Input::ScriptKeyAxes(Vec2 axes) {
    if (InputSystem* system = System("key axes")) system->SetKeyAxes(axes);
}

void Input::ScriptWindowSize(Vec2 size) {
    if (InputSystem* system = System("window size")) system->SetWindowSize(size);
}

} // namespace gym
