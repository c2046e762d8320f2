/*
 * Runs the UI's share of a frame: it refreshes input, lays out the current scene's canvases,
 * delivers a press and then updates the joysticks. Layout walks the canvases in sorted order,
 * stores rectangles back into the UiRects and appends visible elements to m_elements in drawing
 * order; a backward pass then drops labels that modal rectangles cover. TargetAt reads that list
 * from its end, so its answer is only as fresh as the last Layout. With per-frame layout off, a
 * frame without a press only applies the progress bars.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/input/InputSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/WideRect.h"
#include "platform/ui/WorldLabel.h"

namespace gym {

namespace {

template <class T>
void Enlist(std::vector<Ref<T>>& list, Component& component) {
    // The cast filters by type, so the handlers can offer one component to each list in turn.
    if (T* t = ComponentCast<T>(&component)) {
        // References whose component is gone are dropped here, which keeps the list from growing
        // over time.
        std::erase_if(list, [](const Ref<T>& r) { return !r; });
        list.emplace_back(t);
    }
}

template <class T>
void Strike(std::vector<Ref<T>>& list, Component& component) {
    if (T* t = ComponentCast<T>(&component)) {
        std::erase_if(list, [t](const Ref<T>& r) { return !r || r.Get() == t; });
    }
}

bool UnderActiveCanvas(const SceneObject& object) {
    // The search starts at the object itself, so a bar on the canvas's own object counts.
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if (const UiCanvas* canvas = o->Get<UiCanvas>(); canvas && canvas->IsActive()) return true;
    }
    return false;
}

bool IsIdentity(const glm::mat3& m) { return m == glm::mat3(1.0f); }

bool Contains(const UiElement& e, Vec2 pixel) {
    if (IsIdentity(e.transform)) return e.rect.Contains(pixel);
    // A matrix this close to singular has no usable inverse.
    if (std::abs(glm::determinant(e.transform)) < 1e-8f) return false; // scaled to nothing
    // The rectangle is stored untransformed, so the pixel is taken back into layout space instead.
    // With scale 2 about x 100, a drawn pixel at 140 is tested at 120.
    const glm::vec3 local = glm::inverse(e.transform) * glm::vec3(pixel, 1.0f);
    return e.rect.Contains(Vec2(local));
}

// The layout's components of one object, found in one look over its components.
struct Parts {
    UiRect*      rect     = nullptr;
    UiCanvas*    canvas   = nullptr;
    WorldLabel*  label    = nullptr;
    ProgressBar* bar      = nullptr;
    Button*      button   = nullptr;
    Joystick*    joystick = nullptr;
    WideRect*    wide     = nullptr;

    // What a press here reaches: an interactable button, else a joystick's area.
    bool IsTarget() const { return (button && button->interactable) || joystick; }
    bool Blocks() const { return rect && rect->blocksPointer; }
};

// The UI component types are final, so an exact type test finds them (cheaper than a cast).
template <class T>
T* Exactly(Component& c, const void* type) {
    static_assert(std::is_final_v<T>);
    return type == T::Key() ? static_cast<T*>(&c) : nullptr;
}

Parts PartsOf(const SceneObject& o) {
    Parts p;
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        // Inactive components are left out, so a disabled UiCanvas does not stop Walk from
        // descending.
        if (!c->IsActive()) continue;
        const void* type = c->TypeKey();
        // The first active component of a type wins; a later one of the same type is ignored.
        if (!p.rect && (p.rect = Exactly<UiRect>(*c, type))) continue;
        if (!p.canvas && (p.canvas = Exactly<UiCanvas>(*c, type))) continue;
        if (!p.label && (p.label = Exactly<WorldLabel>(*c, type))) continue;
        if (!p.bar && (p.bar = Exactly<ProgressBar>(*c, type))) continue;
        if (!p.button && (p.button = Exactly<Button>(*c, type))) continue;
        if (!p.joystick && (p.joystick = Exactly<Joystick>(*c, type))) continue;
        if (!p.wide) p.wide = Exactly<WideRect>(*c, type);
    }
    return p;
}

} // namespace

UiSystem::UiSystem(InputSystem& input) : m_input(input) {
    Watch<UiCanvas>();
    Watch<Joystick>();
    Watch<ProgressBar>();
}

void UiSystem::OnComponentActivated(Component& component) {
    Enlist(m_activeCanvases, component);
    Enlist(m_activeJoysticks, component);
    Enlist(m_activeBars, component);
}

void UiSystem::OnComponentDeactivated(Component& component) {
    Strike(m_activeCanvases, component);
    Strike(m_activeJoysticks, component);
    Strike(m_activeBars, component);
}

void UiSystem::CollectCanvases(const Scene& scene) {
    // Shrinking to zero keeps the vector's capacity, so later passes can reuse the memory.
    m_canvases.resize(0);
    for (const Ref<UiCanvas>& ref : m_activeCanvases) {
        UiCanvas* c = ref.Get();
        // The activation list spans scenes and may hold expired references, so both are checked
        // before a raw pointer is taken.
        if (c && c->IsActive() && c->GetScene() == &scene) m_canvases.push_back(c);
    }
    // Object ids are unique, so the order is total and the sort needs no scratch memory.
    std::sort(m_canvases.begin(), m_canvases.end(), [](const UiCanvas* a, const UiCanvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->Object().Id() < b->Object().Id();
    });
}

void UiSystem::CollectJoysticks(const Scene& scene) {
    m_joysticks.resize(0);
    for (const Ref<Joystick>& ref : m_activeJoysticks) {
        Joystick* j = ref.Get();
        if (j && j->IsActive() && j->GetScene() == &scene) m_joysticks.push_back(j);
    }
}

void UiSystem::CollectBars(const Scene& scene) {
    m_bars.resize(0);
    for (const Ref<ProgressBar>& ref : m_activeBars) {
        ProgressBar* bar = ref.Get();
        if (bar && bar->IsActive() && bar->GetScene() == &scene && UnderActiveCanvas(bar->Object())) {
            m_bars.push_back(bar);
        }
    }
}

void UiSystem::Input() {
    // Must come first: the pointer state and window size read below belong to the new frame.
    m_input.BeginFrame();
    const PointerState& pointer = m_input.Current().pointer;
    if (m_everyFrame || pointer.wentDown) {
        // Runs before the press is delivered, since TargetAt tests the rectangles this pass
        // collects.
        Layout();
    } else {
        ApplyBars();
    }
    if (pointer.wentDown) DeliverPress(pointer.position);
    // After the press: a pressed button may have switched joysticks on or off.
    Scene* scene = Host() ? Host()->CurrentScene() : nullptr;
    if (!scene) return;
    CollectJoysticks(*scene);
    for (Joystick* j : m_joysticks) {
        // Tested again because the list was collected before the first Update ran.
        if (j->IsActive()) j->Update(m_input.Current());
    }
}

void UiSystem::Render() {
    if (m_everyFrame) {
        Layout();
    } else {
        ApplyBars();
    }
}

void UiSystem::ApplyBars() {
    Scene* scene = Host() ? Host()->CurrentScene() : nullptr;
    if (!scene) return;
    CollectBars(*scene);
    for (ProgressBar* bar : m_bars) bar->Apply();
}

void UiSystem::Layout() {
    // Cleared before the scene check, so that without a scene no old elements remain to be
    // pressed.
    m_elements.resize(0);
    Scene* scene = Host() ? Host()->CurrentScene() : nullptr;
    if (!scene) return;
    // Kept for the whole pass, and used again by DrawnCentre and DeliverPress.
    m_window = m_input.Current().windowSize;
    CollectCanvases(*scene);
    for (UiCanvas* canvas : m_canvases) {
        const UiFrame window{UiLayout::CanvasRect(*canvas, m_window), canvas->ScaleFor(m_window), true};
        Walk(canvas->Object(), window, glm::mat3(1.0f), true, true, canvas->sortOrder, false);
    }
    // Waits for the last canvas, because a modal in a later canvas can cover a label in an earlier
    // one.
    LeaveOutLabelsUnderModals();
}

void UiSystem::LeaveOutLabelsUnderModals() {
    // From the last drawn back: the modal rectangles drawn after an element are known when it
    // is reached.
    m_modals.resize(0);
    const auto overlaps = [](const PixelRect& a, const PixelRect& b) {
        // Strict comparisons: rectangles that merely share an edge do not overlap.
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    };
    size_t kept = m_elements.size();
    for (size_t i = m_elements.size(); i-- > 0;) {
        const UiElement& e = m_elements[i];
        if (e.blocks && !e.worldLabel) m_modals.push_back(e.rect);
        // Any overlap is enough, so a label partly under a modal goes too.
        const bool covered =
            e.worldLabel && std::any_of(m_modals.begin(), m_modals.end(),
                                        [&](const PixelRect& m) { return overlaps(e.rect, m); });
        // Kept elements are packed towards the end in their old order. `kept` drops at most once
        // per element read, so a write never lands on one still unread. Dropping one of five
        // leaves kept at 1, and the erase below removes that single slot.
        if (!covered) m_elements[--kept] = e;
    }
    m_elements.erase(m_elements.begin(), m_elements.begin() + static_cast<std::ptrdiff_t>(kept));
}

Vec2 UiSystem::DrawnCentre(const SceneObject& object) {
    Layout();
    const PixelRect  where = UiLayout::FrameOf(object, m_window).rect;
    const UiRect*    rect  = object.Get<UiRect>();
    // An element that is not visible is measured without its drawing effect.
    const glm::mat3& drawn = rect && rect->Visible() ? rect->DrawTransform() : glm::mat3(1.0f);
    return Vec2(drawn * glm::vec3(where.Center(), 1.0f));
}

void UiSystem::Walk(SceneObject& object, const UiFrame& parent, const glm::mat3& transform, bool visible,
                    bool isRoot, int32_t sortOrder, bool inLabel) {
    if (!object.ActiveInHierarchy()) return;
    const Parts parts = PartsOf(object);
    // A canvas further down is laid out as a root of its own.
    if (!isRoot && parts.canvas) return;
    // Starting from the parent's frame lets an object without a UiRect pass that frame on to its
    // children unchanged.
    UiFrame     frame = parent;
    UiRect*     rect  = parts.rect;
    WorldLabel* label = parts.label;
    inLabel           = inLabel || label;
    // Must run before placement, as it exchanges the anchors and size that Place reads. A square
    // window counts as not wide.
    if (rect && parts.wide) parts.wide->Apply(*rect, m_window.x > m_window.y);
    if (label) {
        // Update comes before IsShown and ScreenPoint, which are read for this pass's placement.
        label->Update(m_window);
        // A hidden label hides its whole subtree, yet the walk goes on so that the rectangles
        // below it are still stored, marked not visible.
        visible = visible && label->IsShown();
        if (rect) {
            frame.rect =
                label->IsShown()
                    ? UiLayout::KeepInside(rect->PlaceAt(label->ScreenPoint(), parent.rect, parent.scale),
                                           label->ScreenPoint(),
                                           UiLayout::SafeRect(m_window, m_input.Current().safeArea))
                    : rect->Place(parent.rect, parent.scale);
        }
    } else if (rect) {
        frame.rect =
            rect->Place(rect->ignoresSafeArea ? PixelRect{Vec2(0.0f), m_window} : parent.rect, parent.scale);
    }
    // Canvases and labels may hang on 3D objects (and face the camera): their transform is not
    // a drawing effect.
    glm::mat3 drawn = transform;
    if (!isRoot && !label) {
        // The local effect is applied first and the ancestors' after it, so children turn and
        // scale along with their parent. The pivot is given in laid-out pixels.
        drawn = transform * UiLayout::LocalEffect(object, rect ? frame.rect.PointAt(Vec2(rect->pivot))
                                                               : frame.rect.Center());
    }
    if (rect) rect->StoreLayout(frame.rect, drawn, frame.scale, visible);
    if (parts.bar) parts.bar->Apply();
    if (visible) {
        // Added before the children are walked, which puts parents before children in drawing
        // order.
        m_elements.push_back(
            {Ref<SceneObject>(object), frame.rect, drawn, frame.scale, sortOrder, inLabel, parts.Blocks()});
    }
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        Walk(*object.Child(i), frame, drawn, visible, false, sortOrder, inLabel);
    }
}

SceneObject* UiSystem::TargetAt(Vec2 pixel) const {
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        SceneObject* o = it->object.Get();
        // The object may have been destroyed or switched off since the last pass.
        if (!o || !o->ActiveInHierarchy()) continue;
        // Read afresh rather than from the stored element, so a change to `interactable` counts at
        // once.
        const Parts parts = PartsOf(*o);
        if ((!parts.IsTarget() && !parts.Blocks()) || !Contains(*it, pixel)) continue;
        if (parts.IsTarget()) return o;
        // A blocking rectangle inside a button or a joystick area hands the press to it.
        for (SceneObject* up = o->Parent(); up; up = up->Parent()) {
            const Parts above = PartsOf(*up);
            if (above.IsTarget()) return up;
            // Tested after the target check, so a button or joystick on the canvas's own object
            // can still take the press, but nothing above it can.
            if (above.canvas) break;
        }
        // The blocker itself is the answer, which ends the search before anything drawn below it.
        return o;
    }
    return nullptr;
}

void UiSystem::DeliverPress(Vec2 pixel) {
    SceneObject* hit = TargetAt(pixel);
    // A miss also advances the serial, with object id 0. The record is written before Press runs,
    // so `ran` stays false unless the button reports otherwise.
    m_lastPress      = {m_lastPress.serial + 1, hit ? hit->Id() : 0, false};
    if (!hit) return;
    const Parts parts = PartsOf(*hit);
    // A hit that is neither an interactable button nor a joystick is a blocker: the press is
    // recorded and goes no further.
    if (parts.button && parts.button->interactable) {
        m_lastPress.ran = parts.button->Press();
    } else if (parts.joystick) {
        parts.joystick->BeginDrag(pixel, UiLayout::FrameOf(*hit, m_window).scale);
    }
}

} // namespace gym
