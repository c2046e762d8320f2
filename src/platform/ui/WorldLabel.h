// WorldLabel: keeps a UI element over a point of the 3D world (a label over a customer, a
// price over a pay spot). Each layout pass projects the target's position plus `offset`
// through the main camera and puts the element's pivot on that screen point; the element and
// everything under it is hidden while the point is behind the camera (or outside its depth
// range) or when there is no main camera.
//
// The label may hang anywhere: on a UiRect inside a screen canvas, or as its own canvas as a
// child of the 3D object it labels (with a UiCanvas and a UiRect on the same object). Without
// a target it follows the object it hangs on, its parent.
#pragma once

#include <optional>

#include "platform/scene/Component.h"

namespace gym {

class WorldLabel final : public ComponentOf<WorldLabel> {
public:
    static constexpr std::string_view kTypeName = "WorldLabel";

    Ref<SceneObject> target;       ///< what the label follows; none: the parent object
    Vec3             offset{0.0f}; ///< added to the target's position, world units

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    // The world point followed, if there is a target.
    std::optional<Vec3> WorldPoint() const;
    // The screen point (pixels, top-left origin) where the label is shown now, or none when it
    // is hidden.
    std::optional<Vec2> Project(Vec2 window) const;

    // Results of the last layout pass.
    bool IsShown() const { return m_shown; }
    Vec2 ScreenPoint() const { return m_screenPoint; }

    // Internal to the UI system: projects and keeps the result.
    void Update(Vec2 window);

private:
    Vec2 m_screenPoint{0.0f};
    bool m_shown = false;
};

} // namespace gym
