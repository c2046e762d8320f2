/*
 * Converts a declared size and centre into the world matrix of a box, and registers the navigation
 * components by type.
 */
#include "platform/nav/NavTypes.h"

#include "platform/nav/NavAgent.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/scene/SceneObject.h"

namespace gym {

bool NavBoxOf(const SceneObject& object, const Vec3& size, const Vec3& center, NavBox& out,
              std::string& error) {
    // Finiteness is tested first because NaN compares false and would slip past the size checks.
    if (!IsFinite(size) || !IsFinite(center) || size.x <= 0.0f || size.y < 0.0f || size.z <= 0.0f) {
        error = "size must be finite with width and depth above 0 and thickness at least 0";
        return false;
    }
    const Mat4 world = object.WorldMatrix();
    for (int c = 0; c < 4; ++c) {
        if (!IsFinite(Vec3(world[c]))) {
            error = "the object's transform is not finite";
            return false;
        }
    }
    // A box of no thickness still has a top: give it a sliver so it voxelises.
    const Vec3 extent(size.x, std::max(size.y, 1e-3f), size.z);
    // Applied right to left: scale to the extent, shift by the centre, then the object's own
    // transform. A default NavFloor has its top at -0.1 + 0.2 / 2 = 0, level with the object.
    out.toWorld = glm::scale(glm::translate(world, center), extent);
    out.source  = object.Path();
    return true;
}

void RegisterNavComponents() {
    ComponentTypes::Register<NavFloor>();
    ComponentTypes::Register<NavObstacle>();
    ComponentTypes::Register<NavAgent>();
    ComponentTypes::Register<NavMeshBuilder>();
}

} // namespace gym
