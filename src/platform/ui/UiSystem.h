// UiSystem: the UI's part of the frame. In the input step it lays every canvas out, sends a
// pointer press to the topmost target under the pointer (an interactable button, a joystick's
// area, or a rectangle that blocks the pointer), and updates the joysticks; before drawing it
// lays everything out again, world labels included, so the renderer (and the headless driver)
// read this frame's final places.
//
// A headless run that nobody watches can switch the two passes off (SetLayoutEveryFrame):
// then the UI is laid out only in a frame whose pointer goes down (the press needs it) and
// when DrawnCentre asks; progress bars still copy their values to their images at both
// points, so the game's state is the same frame for frame.
//
// Drawing order: canvases by sortOrder, then each tree depth first, parents before children,
// earlier siblings before later ones (SceneObject::BringToFront moves an element in front).
// A press goes to the last target in that order that contains the pointer.
#pragma once

#include <vector>

#include <glm/mat3x3.hpp>

#include "platform/engine/Engine.h"
#include "platform/ui/UiRect.h"

namespace gym {

class Button;
class InputSystem;
class Joystick;
class ProgressBar;
class UiCanvas;

// One visible element of the last layout pass, in drawing order.
struct UiElement {
    Ref<SceneObject> object;
    PixelRect        rect;               ///< laid-out rectangle, window pixels
    glm::mat3        transform{1.0f};    ///< laid-out to drawn pixels (rotation and scale effects)
    float            scale      = 1.0f;  ///< window pixels per canvas unit
    int32_t          sortOrder  = 0;     ///< of its canvas
    bool             worldLabel = false; ///< a world label or inside one
    bool             blocks     = false; ///< its rectangle blocks the pointer (a modal panel or shade)
};

// What the last pointer press reached: the object, and whether a button ran its operation.
struct PressRecord {
    uint64_t serial   = 0; ///< counts delivered presses; 0 before the first
    uint32_t objectId = 0; ///< the object the press reached, 0: nothing
    bool     ran      = false;
};

class UiSystem : public EngineSystem {
public:
    explicit UiSystem(InputSystem& input);

    void Input() override;
    void Render() override;
    // Canvases, joysticks and progress bars join as they become active and leave as they stop.
    void OnComponentActivated(Component& component) override;
    void OnComponentDeactivated(Component& component) override;

    // Lays out every canvas of the current scene now.
    void Layout();
    // On (the default): a layout pass in every frame's input step and before drawing, so
    // every element's rectangle reads this frame's places. Off: only where a press needs it.
    void SetLayoutEveryFrame(bool on) { m_everyFrame = on; }
    bool LayoutEveryFrame() const { return m_everyFrame; }
    // The visible elements of the last pass, in drawing order. World labels that a modal
    // rectangle drawn after them covers (the shop's or an end screen's shade) are left out:
    // requests and prices do not show through a screen.
    const std::vector<UiElement>& Elements() const { return m_elements; }
    // The object that a press at `pixel` would reach now (a button's, a joystick's or a
    // blocking rectangle's), or none; from the last pass.
    SceneObject* TargetAt(Vec2 pixel) const;
    // Where a person taps `object` (a UI element) now: the centre of its rectangle as drawn,
    // in window pixels, after laying out every canvas.
    Vec2 DrawnCentre(const SceneObject& object);
    // The last press delivered from the pointer.
    const PressRecord& LastPress() const { return m_lastPress; }

private:
    void Walk(SceneObject& object, const UiFrame& parent, const glm::mat3& transform, bool visible,
              bool isRoot, int32_t sortOrder, bool inLabel);
    void LeaveOutLabelsUnderModals();
    void DeliverPress(Vec2 pixel);
    // What a skipped pass would have changed in the game's state: the bars' fill amounts.
    void ApplyBars();
    // The active canvases of `scene` in drawing order; its active joysticks; its active bars
    // under an active canvas (those a layout pass reaches), in activation order.
    void CollectCanvases(const Scene& scene);
    void CollectJoysticks(const Scene& scene);
    void CollectBars(const Scene& scene);

    InputSystem&                  m_input;
    Vec2                          m_window{1.0f};
    std::vector<Ref<UiCanvas>>    m_activeCanvases; // in activation order
    std::vector<Ref<Joystick>>    m_activeJoysticks;
    std::vector<Ref<ProgressBar>> m_activeBars;
    std::vector<UiCanvas*>        m_canvases; // scratch, per pass
    std::vector<Joystick*>        m_joysticks;
    std::vector<ProgressBar*>     m_bars; // scratch, per skipped pass
    std::vector<UiElement>        m_elements;
    std::vector<PixelRect>        m_modals; // scratch, per pass
    PressRecord                   m_lastPress;
    bool                          m_everyFrame = true;
};

} // namespace gym
