/*
 * Update stores what Project computes from WorldPoint and the main camera, so IsShown and
 * ScreenPoint are only as fresh as the last Update.
 */
#include "platform/ui/WorldLabel.h"

#include "platform/camera/Camera.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"

namespace gym {

void WorldLabel::Describe(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("offset", offset);
}

void WorldLabel::OnStart() {
    if (!target && !Object().Parent()) {
        Log::Error("WorldLabel \"" + Object().Path() +
                   "\": no target and no parent object to follow; the label stays hidden");
    }
}

std::optional<Vec3> WorldLabel::WorldPoint() const {
    // A destroyed target reads as none, so the label then falls back to its parent.
    const SceneObject* followed = target ? target.Get() : Object().Parent();
    if (!followed) return std::nullopt;
    // The offset is not rotated with the object: position (2, 0, 1) plus offset (0, 3, 0) gives
    // (2, 3, 1).
    return followed->Position() + offset;
}

std::optional<Vec2> WorldLabel::Project(Vec2 window) const {
    const std::optional<Vec3> world  = WorldPoint();
    const Scene*              scene  = GetScene();
    const Camera*             camera = scene ? Camera::Main(*scene) : nullptr;
    if (!world || !camera) return std::nullopt;
    const Vec3 screen = camera->WorldToScreen(*world, window);
    // Tested before the conversion to Vec2 drops the depth.
    if (!camera->IsInDepthRange(screen)) return std::nullopt;
    return Vec2(screen);
}

void WorldLabel::Update(Vec2 window) {
    const std::optional<Vec2> point = Project(window);
    m_shown                         = point.has_value();
    // While hidden, the previous point stays, so check IsShown first.
    if (point) m_screenPoint = *point;
}

} // namespace gym
