// UiRect: the place and size of a UI element inside its parent's rectangle. Anchors pick a point
// (or, when min and max differ, a span) of the parent; the element's pivot sits at the anchor
// point plus anchoredPosition; its size is the anchors' span plus `size`. Positions and sizes
// are in canvas units, which the canvas scales to window pixels.
//
// Screen space: window pixels, origin top-left, x right, y down. Anchor and pivot (0, 0) is a
// rectangle's top-left corner, (1, 1) its bottom-right one. The 2D fields are Vec3 of which z
// is ignored.
//
// The UI system lays every element out once per frame (before input and again before drawing)
// and keeps the result here. The element's own transform does not place it: only its local
// rotation about z and its local x/y scale apply, about the pivot, as a drawing effect (pop-ins,
// tilted popups) that hit-testing honours; canvases and world labels ignore even that.
#pragma once

#include <glm/mat3x3.hpp>

#include "platform/input/Input.h"
#include "platform/scene/Component.h"

namespace gym {

class UiCanvas;

struct PixelRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    // The point at normalized coordinates inside the rectangle (0, 0 top-left).
    Vec2 PointAt(Vec2 normalized) const { return min + Size() * normalized; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where an element's children are laid out: its rectangle and the canvas scale.
struct UiFrame {
    PixelRect rect;
    float     scale    = 1.0f;  ///< window pixels per canvas unit
    bool      inCanvas = false; ///< the element lies under a canvas
};

class UiRect final : public ComponentOf<UiRect> {
public:
    static constexpr std::string_view kTypeName = "UiRect";

    Vec3 anchorMin{0.5f, 0.5f, 0.0f}; ///< parent point of the min corner, normalized. [0, 1]
    Vec3 anchorMax{0.5f, 0.5f, 0.0f}; ///< parent point of the max corner, normalized. [0, 1]
    Vec3 pivot{0.5f, 0.5f, 0.0f};     ///< the element's own reference point, normalized. [0, 1]
    Vec3 anchoredPosition{0.0f};      ///< pivot offset from the anchor point, canvas units (y down)
    Vec3 size{100.0f, 100.0f, 0.0f};  ///< added to the anchors' span, canvas units
    bool blocksPointer   = false;     ///< presses on it reach nothing drawn below (modal panels)
    bool ignoresSafeArea = false; ///< laid out in the whole window, not its parent's rectangle (a full-screen
                                  ///< shade under a notch)

    void Describe(FieldVisitor& v) override;

    // The rectangle inside `parent` at `scale`; at `pivotAt` instead when given (world labels).
    PixelRect Place(const PixelRect& parent, float scale) const;
    PixelRect PlaceAt(Vec2 pivotAt, const PixelRect& parent, float scale) const;

    // Results of the last layout pass.
    const PixelRect& ScreenRect() const { return m_rect; }
    const glm::mat3& DrawTransform() const { return m_transform; } ///< laid-out to drawn pixels
    float            Scale() const { return m_scale; }
    bool             Visible() const { return m_visible && IsActive(); }

    // The pivot in window pixels, computed now from the current data.
    Vec2 ScreenPosition() const;
    // Moves the element (through anchoredPosition) so that its pivot lands on `pixel` now.
    void SetScreenPosition(Vec2 pixel);

    // Internal to the UI system.
    void StoreLayout(const PixelRect& rect, const glm::mat3& transform, float scale, bool visible);

private:
    PixelRect m_rect;
    glm::mat3 m_transform{1.0f};
    float     m_scale   = 1.0f;
    bool      m_visible = false;
};

// Layout computed on demand, from the current data, without waiting for the frame's pass.
namespace UiLayout {

// The rectangle `object` occupies (its parent's when it has no UiRect), in window pixels.
UiFrame FrameOf(const SceneObject& object, Vec2 window);
// The window without the screen's safe-area insets (never less than a point).
PixelRect SafeRect(Vec2 window, const ScreenInsets& insets);
// The rectangle a canvas lays its children out in: the safe rectangle or the whole window.
PixelRect CanvasRect(const UiCanvas& canvas, Vec2 window);
// A world label's rectangle, placed with its pivot on `point`, moved inside `safe`: while the
// point lies inside, the whole label does; once the point leaves, the label goes with it from
// where it stood at the edge (no jump).
PixelRect KeepInside(const PixelRect& rect, Vec2 point, const PixelRect& safe);
// The drawing effect of an object's local rotation about z and x/y scale, about `pivot`.
glm::mat3 LocalEffect(const SceneObject& object, Vec2 pivot);

} // namespace UiLayout

} // namespace gym
