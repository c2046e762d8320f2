// Input: what the player does in this frame, as game code reads it. The primary pointer (a
// touch or the left mouse button), the direction keys as axes, the window size, and the
// joystick values a script sets. The state is applied once per frame by the InputSystem in
// the frame's input step and stays fixed until the next frame.
//
// Screen convention, shared by the whole UI: window pixels, origin at the top-left corner,
// x to the right, y downwards.
//
//   if (Input::Of(*this).pointer.wentDown) StartGame();  // in a component: its own game's input
//   if (Input::PointerWentDown()) StartGame();            // the engine running now
//   Input::ScriptTap();               // headless: the pointer goes down in the next frame
//   Input::ScriptJoystick(0.0f, 1.0f); // headless: every joystick reads (0, 1) from then on
#pragma once

#include <optional>

#include "platform/math/Math.h"

namespace gym {

inline constexpr Vec2 kDefaultWindowSize{1080.0f, 1920.0f}; ///< portrait phone, pixels

struct PointerState {
    Vec2 position{0.0f};   ///< window pixels, top-left origin, y down
    bool held     = false; ///< down now
    bool wentDown = false; ///< went down in this frame
    bool wentUp   = false; ///< was released in this frame (a tap may do both in one frame)
};

// The edges of the window that the system keeps for itself (a phone's notch, rounded corners,
// the home bar), window pixels. The web frontend reports them; natively they are zero.
struct ScreenInsets {
    float       left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

// One frame of input.
struct FrameInput {
    PointerState        pointer;
    Vec2                keyAxes{0.0f};                   ///< direction keys; x right, y up. [-1, 1]
    Vec2                windowSize = kDefaultWindowSize; ///< pixels. [>= 1]
    std::optional<Vec2> scriptedStick;                   ///< joystick values set by a script. [-1, 1]
    ScreenInsets        safeArea;                        ///< kept clear of the HUD and labels
};

class Component;
class Scene;

class Input {
public:
    // This frame's state as the engine that plays `scene` applied it (its InputSystem); a
    // neutral one for a scene that no engine plays. A component reads its own game's input
    // this way, whichever engine runs a frame now.
    static const FrameInput& Of(const Scene* scene);
    static const FrameInput& Of(const Component& reader);
    // The same for the engine running now (a neutral state when none is): for code with no
    // object at hand.
    static const FrameInput& Frame();

    static bool         PointerWentDown() { return Frame().pointer.wentDown; }
    static bool         PointerHeld() { return Frame().pointer.held; }
    static bool         PointerReleased() { return Frame().pointer.wentUp; }
    static Vec2         PointerPosition() { return Frame().pointer.position; }
    static Vec2         KeyAxes() { return Frame().keyAxes; }
    static Vec2         WindowSize() { return Frame().windowSize; }
    static ScreenInsets SafeArea() { return Frame().safeArea; }

    // Scripted input for the headless driver and tests. Each takes effect from the next frame.
    // A tap goes down in the next frame and up in the one after; without a position it lands
    // in the middle of the window.
    static void ScriptTap(std::optional<Vec2> at = std::nullopt);
    static void ScriptPointerDown(Vec2 at);
    static void ScriptPointerMove(Vec2 at);
    static void ScriptPointerUp();
    // Every joystick reads (h, v) from the next frame until changed; (0, 0) lets go.
    static void ScriptJoystick(float h, float v);
    static void ScriptKeyAxes(Vec2 axes);
    static void ScriptWindowSize(Vec2 size);
};

} // namespace gym
