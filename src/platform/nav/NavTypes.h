// Navigation declarations of a scene: NavFloor marks a box whose top is walkable ground,
// NavObstacle a box that agents walk around. Both are plain data read when the mesh is built
// (NavMeshBuilder); moving or adding them changes nothing until the next build.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace gym {

struct NavBox;

class NavFloor : public ComponentOf<NavFloor> {
public:
    static constexpr std::string_view kTypeName = "NavFloor";

    // The box, in the object's frame (its position, rotation and scale apply); its top is walked
    // on.
    Vec3 size{10.0f, 0.2f, 10.0f};  ///< width x, thickness y, depth z, world units. [> 0; y >= 0]
    Vec3 center{0.0f, -0.1f, 0.0f}; ///< box centre; the default puts the top at the object's origin

    void Describe(FieldVisitor& v) override {
        v.Field("size", size).Min(0.0f).Max(kLargestShape);
        v.Field("center", center).Min(-kWorldLimit).Max(kWorldLimit);
    }
};

class NavObstacle : public ComponentOf<NavObstacle> {
public:
    static constexpr std::string_view kTypeName = "NavObstacle";

    // The box, in the object's frame (its position, rotation and scale apply).
    Vec3 size{1.0f, 1.0f, 1.0f};   ///< width x, height y, depth z, world units. [> 0; y >= 0]
    Vec3 center{0.0f, 0.5f, 0.0f}; ///< box centre; the default stands it on the object's origin

    void Describe(FieldVisitor& v) override {
        v.Field("size", size).Min(0.0f).Max(kLargestShape);
        v.Field("center", center).Min(-kWorldLimit).Max(kWorldLimit);
    }
};

// The box a floor or obstacle declares, in world space (the object's position, rotation and
// scale apply). False, with `error` saying why, when the declaration is unusable.
bool NavBoxOf(const SceneObject& object, const Vec3& size, const Vec3& center, NavBox& out,
              std::string& error);

// Registers NavFloor, NavObstacle, NavAgent and NavMeshBuilder for scene files.
void RegisterNavComponents();

} // namespace gym
