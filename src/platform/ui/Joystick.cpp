/*
 * Turns a pointer drag, a scripted stick or the direction keys, in that order of precedence, into
 * one deflection of length 1 at most. BeginDrag fixes the origin and pixel scale, and Update
 * follows the held pointer; once it is released, the same call ends the drag and reads the other
 * sources. Stop remembers the scripted and key values of that moment, and Update disregards each
 * until it differs.
 */
#include "platform/ui/Joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/ui/UiRect.h"

namespace gym {

namespace {

Vec2 ClampLength(Vec2 v) {
    const float length = glm::length(v);
    return length > 1.0f ? v / length : v;
}

} // namespace

void Joystick::Describe(FieldVisitor& v) {
    v.Field("handleRange", handleRange);
    v.Field("deadZone", deadZone);
    v.Field("background", background);
    v.Field("handle", handle);
    v.Field("useKeyboard", useKeyboard);
    v.Op<&Joystick::Stop>("Stop");
}

void Joystick::OnActivate() {
    m_value    = Vec2(0.0f);
    m_dragging = false;
    ShowVisuals(false);
}

// Fields set in code after the component was added are in place by now.
void Joystick::OnStart() {
    if (!m_dragging) ShowVisuals(false);
}

void Joystick::OnDeactivate() { Stop(); }

// With no scripted value the stick mask ends up empty. A finger needs no mask: ending the drag is
// enough, since Update reads the pointer only while dragging.
void Joystick::Stop() {
    const FrameInput& input = Input::Of(*this);
    m_ignoredStick          = input.scriptedStick;
    m_ignoredKeys.reset();
    if (input.keyAxes != Vec2(0.0f)) m_ignoredKeys = input.keyAxes;
    m_value = Vec2(0.0f);
    EndDrag();
}

float Joystick::RangePixels() const {
    const float range = std::isfinite(handleRange) ? std::max(handleRange, 1e-3f) : 120.0f;
    return range * m_pixelsPerUnit;
}

Vec2 Joystick::Deflection(Vec2 offset, float rangePixels) const {
    const Vec2  v         = ClampLength(Vec2(offset.x, -offset.y) / std::max(rangePixels, 1e-3f));
    const float magnitude = glm::length(v);
    // The cap of 0.99 keeps the divisor 1 - dead above zero.
    const float dead      = std::isfinite(deadZone) ? std::clamp(deadZone, 0.0f, 0.99f) : 0.0f;
    // An offset of 66 pixels right in a range of 120 has magnitude 0.55; with dead zone 0.1 the
    // result is 0.45 / 0.9 = 0.5. Returning here also keeps a zero magnitude out of the division
    // below.
    if (magnitude <= dead) return Vec2(0.0f);
    // Rescaled so the value rises from 0 at the edge of the dead zone to 1 at the full range.
    return v * ((magnitude - dead) / ((1.0f - dead) * magnitude));
}

void Joystick::BeginDrag(Vec2 pointer, float pixelsPerUnit) {
    m_dragging      = true;
    m_origin        = pointer;
    m_pixelsPerUnit = std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
    // A new drag drops both masks, so a key held since Stop() steers again after release.
    m_ignoredStick.reset();
    m_ignoredKeys.reset();
    ShowVisuals(true);
    if (UiRect* base = background.Get()) base->SetScreenPosition(m_origin);
    PlaceHandle(Vec2(0.0f));
}

void Joystick::Update(const FrameInput& input) {
    if (m_dragging) {
        if (input.pointer.held) {
            const Vec2 offset = input.pointer.position - m_origin;
            m_value           = Deflection(offset, RangePixels());
            PlaceHandle(offset);
            return;
        }
        EndDrag();
    }
    const std::optional<Vec2>& stick = input.scriptedStick;
    // A script that stops supplying a value also counts as a change. A scripted zero is still a
    // value and keeps the keys from being read.
    if (m_ignoredStick && stick != m_ignoredStick) m_ignoredStick.reset();
    if (stick && !m_ignoredStick) {
        m_value = ClampLength(*stick);
        return;
    }
    const Vec2 keys = useKeyboard ? input.keyAxes : Vec2(0.0f);
    // Letting go of the keys clears the mask, so pressing the same direction again works.
    if (m_ignoredKeys && keys != *m_ignoredKeys) m_ignoredKeys.reset();
    m_value = m_ignoredKeys ? Vec2(0.0f) : ClampLength(keys);
}

void Joystick::EndDrag() {
    if (!m_dragging) return;
    m_dragging = false;
    m_value    = Vec2(0.0f);
    PlaceHandle(Vec2(0.0f));
    ShowVisuals(false);
}

void Joystick::ShowVisuals(bool shown) {
    UiRect* base = background.Get();
    if (base) base->Object().SetActive(shown);
    UiRect* knob = handle.Get();
    // A handle inside the background follows it; one outside is switched on its own.
    if (knob && !(base && knob->Object().IsDescendantOf(base->Object()))) knob->Object().SetActive(shown);
}

void Joystick::PlaceHandle(Vec2 offset) {
    UiRect* knob = handle.Get();
    if (!knob) return;
    const float range  = RangePixels();
    const float length = glm::length(offset);
    // The handle ignores the dead zone but stays within the range: with 120, an offset of (300,
    // 400) becomes (72, 96).
    const Vec2  kept   = length > range ? offset * (range / length) : offset;
    knob->SetScreenPosition(m_origin + kept);
}

} // namespace gym
