// Joystick: the floating on-screen stick that steers the runner. Where the pointer goes down
// inside the joystick's own rectangle (its area), the background appears with its pivot under
// the finger and the handle follows the drag, up to handleRange from that point. Horizontal()
// and Vertical() read the deflection in -1..1 (right and up positive), with a dead zone near
// the centre and a smooth rise beyond it. Released, the stick hides and reads zero.
//
// Without a drag the direction keys drive it (desktop), and headless the script's values do
// (Input::ScriptJoystick). Stop() zeroes it and hides it; an input still held at that moment
// (a finger, keys, a scripted value) is ignored until it changes, so nothing keeps walking on
// a stale input.
#pragma once

#include <optional>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/Component.h"

namespace gym {

class UiRect;

class Joystick final : public ComponentOf<Joystick> {
public:
    static constexpr std::string_view kTypeName = "Joystick";

    float       handleRange = 120.0f; ///< handle travel for a full deflection, canvas units. [> 0]
    float       deadZone    = 0.1f;   ///< deflection read as none, part of the range. [0, 1)
    Ref<UiRect> background;           ///< shown under the finger while dragging
    Ref<UiRect> handle;               ///< follows the finger
    bool        useKeyboard = true;   ///< the direction keys drive it when there is no drag

    void Describe(FieldVisitor& v) override;
    void OnActivate() override;
    void OnStart() override;
    void OnDeactivate() override;

    float Horizontal() const { return m_value.x; }
    float Vertical() const { return m_value.y; }
    Vec2  Value() const { return m_value; }
    bool  IsDragging() const { return m_dragging; }
    // Where the current drag began, window pixels.
    Vec2 DragOrigin() const { return m_origin; }

    void Stop();

    // The deflection for a drag of `offset` pixels from the origin when the full range is
    // `rangePixels` (screen y down; the result is y up).
    Vec2 Deflection(Vec2 offset, float rangePixels) const;

    // Internal to the UI system: a press on the area, then the frame's update.
    void BeginDrag(Vec2 pointer, float pixelsPerUnit);
    void Update(const FrameInput& input);

private:
    void  EndDrag();
    void  ShowVisuals(bool shown);
    void  PlaceHandle(Vec2 offset);
    float RangePixels() const;

    Vec2                m_value{0.0f};
    Vec2                m_origin{0.0f};
    float               m_pixelsPerUnit = 1.0f;
    bool                m_dragging      = false;
    std::optional<Vec2> m_ignoredStick; // held when Stop() ran
    std::optional<Vec2> m_ignoredKeys;
};

} // namespace gym
