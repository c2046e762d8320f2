/*
 * Collects input between frames and turns it into one fixed state per frame. Pointer events are
 * queued in order, because each press and release matters, while keys, window size, insets and
 * stick keep just their latest pending value. BeginFrame applies all of this once per engine frame
 * through ApplyPending, which polls the source first and, when a recorder is attached, also lists
 * what it applied. Report feeds such listed entries back through the same setters.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gym {

namespace {

// Opposite keys held together cancel out: 1 - 1 = 0.
float Axis(bool negative, bool positive) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

// The finite test comes first because std::clamp would let a NaN through.
float ClampUnit(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

Vec2 ClampAxes(Vec2 v) { return {ClampUnit(v.x), ClampUnit(v.y)}; }

} // namespace

Vec2 AxesFromKeys(const DirectionKeys& keys) {
    return {Axis(keys.left, keys.right), Axis(keys.down, keys.up)};
}

void InputSystem::PointerDown(Vec2 at) {
    m_events.push_back({EventKind::Down, at});
    m_lastQueuedPosition = at;
}

void InputSystem::PointerMove(Vec2 at) {
    m_events.push_back({EventKind::Move, at});
    m_lastQueuedPosition = at;
}

void InputSystem::PointerUp(Vec2 at) {
    m_events.push_back({EventKind::Up, at});
    m_lastQueuedPosition = at;
}

// Releases at the last queued position, not the last applied one, so a move still waiting in the
// queue counts.
void InputSystem::PointerUp() { PointerUp(m_lastQueuedPosition); }

void InputSystem::FrameBreak() { m_events.push_back({EventKind::Break, m_lastQueuedPosition}); }

void InputSystem::SetKeyAxes(Vec2 axes) { m_pendingKeys = ClampAxes(axes); }

void InputSystem::SetSafeArea(ScreenInsets insets) {
    // NaN, infinite and negative insets all become 0.
    const auto clean = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    m_pendingSafeArea =
        ScreenInsets{clean(insets.left), clean(insets.top), clean(insets.right), clean(insets.bottom)};
}

void InputSystem::SetWindowSize(Vec2 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) return;
    m_pendingWindow = glm::max(size, Vec2(1.0f));
}

void InputSystem::SetScriptedStick(std::optional<Vec2> values) {
    if (values) values = ClampAxes(*values);
    m_pendingStick = values;
    // A separate flag is needed because an empty value is itself a request, to let go of the
    // stick.
    m_stickChanged = true;
}

void InputSystem::Report(const InputReport& r) {
    switch (r.kind) {
    case InputReport::Kind::Down: PointerDown(r.value); break;
    case InputReport::Kind::Move: PointerMove(r.value); break;
    case InputReport::Kind::Up: PointerUp(r.value); break;
    case InputReport::Kind::Keys: SetKeyAxes(r.value); break;
    case InputReport::Kind::Window: SetWindowSize(r.value); break;
    case InputReport::Kind::Stick: SetScriptedStick(r.value); break;
    case InputReport::Kind::StickOff: SetScriptedStick(std::nullopt); break;
    }
}

void InputSystem::BeginFrame() {
    const Engine*  engine = Host();
    const uint64_t frame  = engine ? engine->Clock().frame : 0;
    // Repeated calls within a frame change nothing, so every reader sees the same state. The first
    // call gets through even when the frame number is 0.
    if (m_appliedOnce && frame == m_appliedFrame) return;
    m_appliedOnce  = true;
    m_appliedFrame = frame;
    ApplyPending();
    // Outside a running frame the entries stay in m_applied and are handed over with the next
    // frame that is recorded.
    if (m_recorder && engine && engine->InFrame()) {
        m_recorder->FrameApplied(m_applied);
        m_applied.clear();
    }
}

void InputSystem::ApplyPending() {
    // Polled before the queue is read, so what the source reports now counts in this frame.
    if (m_source) m_source->Poll(*this);

    PointerState& p = m_frame.pointer;
    p.wentDown      = false;
    p.wentUp        = false;
    size_t used     = 0;
    while (used < m_events.size()) {
        const PointerEvent e = m_events[used++];
        // The break is consumed too, and later events wait. Two queued taps give a press, then a
        // release and a press together, then a release.
        if (e.kind == EventKind::Break) break;
        if (m_recorder) {
            // Indexed by the event kind, so the order must match EventKind's Down, Move and Up;
            // Break has already left the loop.
            constexpr InputReport::Kind kKinds[] = {InputReport::Kind::Down, InputReport::Kind::Move,
                                                    InputReport::Kind::Up};
            m_applied.push_back({kKinds[static_cast<int>(e.kind)], e.at});
        }
        p.position = e.at;
        // A second press while held, or a release while up, still moves the position but sets no
        // edge flag.
        if (e.kind == EventKind::Down && !p.held) {
            p.held     = true;
            p.wentDown = true;
        } else if (e.kind == EventKind::Up && p.held) {
            p.held   = false;
            p.wentUp = true;
        }
    }
    m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(used));
    // The recorder hears of values only when they change what the frame reads.
    if (m_pendingKeys) {
        const Vec2 keys = *std::exchange(m_pendingKeys, std::nullopt);
        // Compared before the assignment below, while the frame still has the old value.
        if (m_recorder && keys != m_frame.keyAxes) m_applied.push_back({InputReport::Kind::Keys, keys});
        m_frame.keyAxes = keys;
    }
    if (m_pendingWindow) {
        const Vec2 size = *std::exchange(m_pendingWindow, std::nullopt);
        if (m_recorder && size != m_frame.windowSize) m_applied.push_back({InputReport::Kind::Window, size});
        m_frame.windowSize = size;
    }
    if (m_pendingSafeArea) {
        // Not recorded: insets only move what is drawn, and a replay runs in a window of its own.
        ScreenInsets a    = *std::exchange(m_pendingSafeArea, std::nullopt);
        // The window size was applied just above, so the insets are measured against this frame's
        // window.
        const Vec2   size = m_frame.windowSize;
        const float  w = a.left + a.right, h = a.top + a.bottom;
        // Opposite insets may take at most half the window and shrink in proportion. For a width
        // of 1000, insets of 400 and 200 sum to 600 and become about 333 and 167.
        if (w > size.x * 0.5f) a.left = a.left * size.x * 0.5f / w, a.right = a.right * size.x * 0.5f / w;
        if (h > size.y * 0.5f) a.top = a.top * size.y * 0.5f / h, a.bottom = a.bottom * size.y * 0.5f / h;
        m_frame.safeArea = a;
    }
    if (m_stickChanged) {
        if (m_recorder && m_pendingStick != m_frame.scriptedStick) {
            m_applied.push_back(m_pendingStick ? InputReport{InputReport::Kind::Stick, *m_pendingStick}
                                               : InputReport{InputReport::Kind::StickOff, Vec2(0.0f)});
        }
        m_frame.scriptedStick = m_pendingStick;
        m_stickChanged        = false;
    }
}

} // namespace gym
