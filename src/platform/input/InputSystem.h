// InputSystem: collects what the window (or a script) reports between frames and applies it
// as the frame's input in the input step. Pointer events are queued in order, so a press and
// a release that both happen before a frame are both seen; a script can also put a frame
// break in the queue (a tap goes down in one frame and up in the next).
//
// Native frontends install an InputSource whose Poll() pumps the window's events into the
// system at the start of the input step; headless, the queue is fed by the Input::Script*
// calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

namespace gym {

class InputSystem;

// The four direction keys (WASD and the arrows both map to them).
struct DirectionKeys {
    bool left  = false;
    bool right = false;
    bool up    = false;
    bool down  = false;
};

// Axes in -1..1 from the keys; opposite keys cancel out.
Vec2 AxesFromKeys(const DirectionKeys& keys);

// One report the input step applied, as a recording keeps it: a pointer event at a point, or
// a new value of the direction keys, the window size or the scripted joystick.
struct InputReport {
    enum class Kind : uint8_t { Down, Move, Up, Keys, Window, Stick, StickOff };
    Kind kind = Kind::Move;
    Vec2 value{0.0f};
};

// Sees what each frame's input step applied, in order (a recording of a play).
class InputRecorder {
public:
    virtual ~InputRecorder()                                           = default;
    virtual void FrameApplied(const std::vector<InputReport>& reports) = 0;
};

// A window or device that reports input; polled once per frame, before the frame's input is
// applied.
class InputSource {
public:
    virtual ~InputSource()               = default;
    virtual void Poll(InputSystem& into) = 0;
};

class InputSystem : public EngineSystem {
public:
    // Reports, applied at the next input step in the order made.
    void PointerDown(Vec2 at);
    void PointerMove(Vec2 at);
    void PointerUp(Vec2 at);
    void PointerUp(); ///< where the pointer last was
    // What comes after this waits for the frame after the next input step.
    void FrameBreak();
    void SetKeyAxes(Vec2 axes);
    void SetWindowSize(Vec2 size);
    // The screen's safe area as insets from the window's edges, from the next input step on;
    // negative or non-numbers read as 0, and together they never cover the whole window.
    void SetSafeArea(ScreenInsets insets);
    void SetScriptedStick(std::optional<Vec2> values);

    void SetSource(InputSource* source) { m_source = source; }
    // Told once per frame, in the frame's input step, of everything applied since the last
    // time; replaying those reports frame by frame gives the same input.
    void SetRecorder(InputRecorder* recorder) { m_recorder = recorder; }
    // Makes a recorded report again, as the window or a script made it.
    void Report(const InputReport& report);

    // Applies the pending reports as this frame's input, once per frame; the UI calls it too,
    // so the order in which systems were installed does not matter.
    void BeginFrame();
    void Input() override { BeginFrame(); }
    // Polls the source and applies the reports now, whatever the frame (a paused game's
    // overlay reads its own input this way).
    void ApplyPending();

    const FrameInput& Current() const { return m_frame; }
    // The window size once everything reported is applied.
    Vec2 PendingWindowSize() const { return m_pendingWindow.value_or(m_frame.windowSize); }

private:
    enum class EventKind : uint8_t { Down, Move, Up, Break };
    struct PointerEvent {
        EventKind kind;
        Vec2      at;
    };

    FrameInput                  m_frame;
    std::vector<PointerEvent>   m_events; // kept, so the steady state does not allocate
    std::optional<Vec2>         m_pendingKeys;
    std::optional<Vec2>         m_pendingWindow;
    std::optional<Vec2>         m_pendingStick;
    std::optional<ScreenInsets> m_pendingSafeArea;
    bool                        m_stickChanged = false;
    Vec2                        m_lastQueuedPosition{0.0f};
    InputSource*                m_source   = nullptr;
    InputRecorder*              m_recorder = nullptr;
    std::vector<InputReport>    m_applied; // for the recorder, kept between frames
    uint64_t                    m_appliedFrame = 0;
    bool                        m_appliedOnce  = false;
};

} // namespace gym
