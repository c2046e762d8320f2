#include "platform/input/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gym {

namespace {

float Axis(bool negative, bool positive) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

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

void InputSystem::PointerUp() { PointerUp(m_lastQueuedPosition); }

void InputSystem::FrameBreak() { m_events.push_back({EventKind::Break, m_lastQueuedPosition}); }

void InputSystem::SetKeyAxes(Vec2 axes) { m_pendingKeys = ClampAxes(axes); }

void InputSystem::SetWindowSize(Vec2 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) return;
    m_pendingWindow = glm::max(size, Vec2(1.0f));
}

void InputSystem::SetScriptedStick(std::optional<Vec2> values) {
    if (values) values = ClampAxes(*values);
    m_pendingStick = values;
    m_stickChanged = true;
}

void InputSystem::BeginFrame() {
    const Engine*  engine = Host();
    const uint64_t frame  = engine ? engine->Clock().frame : 0;
    if (m_appliedOnce && frame == m_appliedFrame) return;
    m_appliedOnce  = true;
    m_appliedFrame = frame;
    ApplyPending();
}

void InputSystem::ApplyPending() {
    if (m_source) m_source->Poll(*this);

    PointerState& p = m_frame.pointer;
    p.wentDown      = false;
    p.wentUp        = false;
    size_t used     = 0;
    while (used < m_events.size()) {
        const PointerEvent e = m_events[used++];
        if (e.kind == EventKind::Break) break;
        p.position = e.at;
        if (e.kind == EventKind::Down && !p.held) {
            p.held     = true;
            p.wentDown = true;
        } else if (e.kind == EventKind::Up && p.held) {
            p.held   = false;
            p.wentUp = true;
        }
    }
    m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(used));
    if (m_pendingKeys) m_frame.keyAxes = *std::exchange(m_pendingKeys, std::nullopt);
    if (m_pendingWindow) m_frame.windowSize = *std::exchange(m_pendingWindow, std::nullopt);
    if (m_stickChanged) {
        m_frame.scriptedStick = m_pendingStick;
        m_stickChanged        = false;
    }
}

} // namespace gym
