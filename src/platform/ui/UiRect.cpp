/*
 * Turns anchors, pivot, offset and size into window-pixel rectangles, either for a layout pass,
 * which keeps its result through StoreLayout, or on demand from the current data. The on-demand
 * path climbs from an object to its nearest enabled canvas, then resolves rectangles from the top
 * down, because an element's rectangle depends on its parent's. World labels take their pivot from
 * a projected point and are then pushed inside the safe area. Local rotation and scale become a
 * separate matrix and leave the laid-out rectangle unchanged.
 */
#include "platform/ui/UiRect.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/WorldLabel.h"

namespace gym {

namespace {

const UiCanvas* CanvasOn(const SceneObject& o) {
    const UiCanvas* c = o.Get<UiCanvas>();
    return c && c->IsEnabled() ? c : nullptr;
}

// The anchor reference point: where the pivot sits when anchoredPosition is zero.
Vec2 AnchorPoint(const UiRect& r, const PixelRect& parent) {
    // The pivot also picks the place within the anchors' span: anchors 0 to 1 with pivot 0.5 give
    // the parent's middle.
    const Vec2 amin(r.anchorMin), amax(r.anchorMax);
    return parent.PointAt(amin + (amax - amin) * Vec2(r.pivot));
}

PixelRect AroundPivot(const UiRect& r, Vec2 pivotAt, const PixelRect& parent, float scale) {
    const Vec2 span = (Vec2(r.anchorMax) - Vec2(r.anchorMin)) * parent.Size();
    // The span is already in pixels, so only `size` is scaled. A negative size shrinks a stretched
    // element, and the clamp stops it turning inside out: span 300, size -40 and scale 2 give 220,
    // while span 50 gives 0, not -30.
    const Vec2 size = glm::max(span + Vec2(r.size) * scale, Vec2(0.0f));
    const Vec2 min  = pivotAt - size * Vec2(r.pivot);
    return {min, min + size};
}

PixelRect ElementRect(const SceneObject& o, const UiFrame& parent, Vec2 window) {
    const UiRect* r = o.Get<UiRect>();
    if (!r || !r->IsEnabled()) return parent.rect;
    if (const WorldLabel* label = o.Get<WorldLabel>(); label && label->IsEnabled()) {
        // Without a projected point the label falls through to ordinary anchor placement.
        if (const std::optional<Vec2> point = label->Project(window)) {
            return UiLayout::KeepInside(r->PlaceAt(*point, parent.rect, parent.scale), *point,
                                        UiLayout::SafeRect(window, Input::Of(*r).safeArea));
        }
    }
    if (r->ignoresSafeArea) return r->Place({Vec2(0.0f), window}, parent.scale);
    return r->Place(parent.rect, parent.scale);
}

// The frame an element is laid out in: its parent's, or the window for a canvas root.
UiFrame ParentFrame(const SceneObject& o, Vec2 window) {
    // A canvas on the object itself comes before its parent, so nested canvases start from the
    // window again.
    if (const UiCanvas* canvas = CanvasOn(o))
        return {UiLayout::CanvasRect(*canvas, window), canvas->ScaleFor(window), true};
    if (const SceneObject* parent = o.Parent()) return UiLayout::FrameOf(*parent, window);
    return {{Vec2(0.0f), window}, 1.0f, false};
}

} // namespace

void UiRect::Describe(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("size", size);
    v.Field("blocksPointer", blocksPointer);
    v.Field("ignoresSafeArea", ignoresSafeArea);
}

PixelRect UiRect::Place(const PixelRect& parent, float scale) const {
    return AroundPivot(*this, AnchorPoint(*this, parent) + Vec2(anchoredPosition) * scale, parent, scale);
}

PixelRect UiRect::PlaceAt(Vec2 pivotAt, const PixelRect& parent, float scale) const {
    return AroundPivot(*this, pivotAt, parent, scale);
}

Vec2 UiRect::ScreenPosition() const {
    const UiFrame own = UiLayout::FrameOf(Object(), Input::Of(*this).windowSize);
    return own.rect.PointAt(Vec2(pivot));
}

void UiRect::SetScreenPosition(Vec2 pixel) {
    const Vec2    window = Input::Of(*this).windowSize;
    const UiFrame parent = ParentFrame(Object(), window);
    // The floor keeps the division below finite when the canvas scale is zero.
    const float   scale  = std::max(parent.scale, 1e-6f);
    // Place solved for the offset: anchor point 200, pixel 260 and scale 2 give 30 canvas units.
    const Vec2    offset = (pixel - AnchorPoint(*this, parent.rect)) / scale;
    anchoredPosition     = Vec3(offset, anchoredPosition.z);
    // Refreshed at once so that ScreenRect does not wait for the next layout pass.
    m_rect               = Place(parent.rect, parent.scale);
}

void UiRect::StoreLayout(const PixelRect& rect, const glm::mat3& transform, float scale, bool visible) {
    m_rect      = rect;
    m_transform = transform;
    m_scale     = scale;
    m_visible   = visible;
}

namespace UiLayout {

UiFrame FrameOf(const SceneObject& object, Vec2 window) {
    // The chain up to the nearest canvas, laid out from the top down.
    const SceneObject* chain[64];
    size_t             depth  = 0;
    const UiCanvas*    canvas = nullptr;
    for (const SceneObject* o = &object; o && depth < std::size(chain); o = o->Parent()) {
        chain[depth++] = o;
        if ((canvas = CanvasOn(*o))) break;
    }
    UiFrame frame{canvas ? CanvasRect(*canvas, window) : PixelRect{Vec2(0.0f), window},
                  canvas ? canvas->ScaleFor(window) : 1.0f, canvas != nullptr};
    // The chain is stored from the object upward, so it is read backwards: frame.rect then holds
    // the parent's rectangle when an element is resolved. The scale stays the canvas's throughout.
    for (size_t i = depth; i-- > 0;) frame.rect = ElementRect(*chain[i], frame, window);
    return frame;
}

PixelRect SafeRect(Vec2 window, const ScreenInsets& a) {
    PixelRect r{Vec2(a.left, a.top), window - Vec2(a.right, a.bottom)};
    // Insets wider than the window leave its middle point.
    for (int i = 0; i < 2; ++i) {
        // Window width 100 with insets 70 and 50 gives min 70 and max 50, and both become 60.
        if (r.max[i] - r.min[i] < 1.0f)
            r.min[i] = r.max[i] = std::clamp((r.min[i] + r.max[i]) * 0.5f, 0.0f, window[i]);
    }
    return r;
}

PixelRect CanvasRect(const UiCanvas& canvas, Vec2 window) {
    return canvas.safeArea ? SafeRect(window, Input::Of(canvas).safeArea) : PixelRect{Vec2(0.0f), window};
}

PixelRect KeepInside(const PixelRect& rect, Vec2 point, const PixelRect& safe) {
    // Where the point stands inside the safe rectangle, and how far beyond it it is.
    const Vec2 held   = glm::clamp(point, safe.min, safe.max);
    const Vec2 beyond = point - held;
    Vec2       shift(0.0f);
    for (int i = 0; i < 2; ++i) {
        // The label as it would stand with its pivot at the held point, pushed inside.
        const float lo = rect.min[i] - beyond[i], hi = rect.max[i] - beyond[i];
        // A label too large for the area is centred, so it sticks out equally at both ends: area 0
        // to 100 and label 10 to 150 give a shift of -30, hence -20 to 120.
        if (hi - lo >= safe.max[i] - safe.min[i])
            shift[i] = safe.min[i] - lo + ((safe.max[i] - safe.min[i]) - (hi - lo)) * 0.5f;
        else if (lo < safe.min[i])
            shift[i] = safe.min[i] - lo;
        else if (hi > safe.max[i])
            shift[i] = safe.max[i] - hi;
    }
    // The shift is applied to the original rectangle, so the part beyond the edge is kept. With
    // area 0 to 300, point 320 and label 290 to 350, the held label is 270 to 330, the shift -30
    // and the result 260 to 320.
    return {rect.min + shift, rect.max + shift};
}

glm::mat3 LocalEffect(const SceneObject& object, Vec2 pivot) {
    if (object.LocalRotation() == IdentityRotation() && object.LocalScale() == Vec3(1.0f))
        return glm::mat3(1.0f);
    // The turn about z is read from where the rotated right axis points in the x/y plane.
    const Vec3  across = object.LocalRotation() * kWorldRight;
    const float angle  = std::atan2(across.y, across.x);
    const Vec2  scale(object.LocalScale());
    // Rounding noise is returned as an exact identity, which lets UiSystem's exact comparison take
    // its short path.
    if (std::abs(angle) < 1e-6f && std::abs(scale.x - 1.0f) < 1e-6f && std::abs(scale.y - 1.0f) < 1e-6f) {
        return glm::mat3(1.0f);
    }
    // Screen y points down, so a turn that lifts +x toward world up turns counter-clockwise on
    // screen.
    const float c = std::cos(angle), s = std::sin(angle);
    glm::mat3   m(1.0f);
    // glm indexes column first, then row. A quarter turn (c 0, s 1) sends (1, 0) to (0, -1), which
    // is up on screen.
    m[0][0] = c * scale.x;
    m[0][1] = -s * scale.x;
    m[1][0] = s * scale.y;
    m[1][1] = c * scale.y;
    const Vec2 moved(m[0][0] * pivot.x + m[1][0] * pivot.y, m[0][1] * pivot.x + m[1][1] * pivot.y);
    // The translation makes up for how far the turn and scale moved the pivot, so the pivot maps
    // to itself.
    m[2][0] = pivot.x - moved.x;
    m[2][1] = pivot.y - moved.y;
    return m;
}

} // namespace UiLayout

} // namespace gym
