// Shapes: colliders' shapes placed in the world, their bounds, and the exact tests between
// them. A box is oriented (any rotation); spheres and capsules are both a segment swept by a
// radius (a sphere's segment is a single point). Used by the physics world for trigger
// overlaps and for pushing bodies out of walls.
#pragma once

#include <cstdint>

#include "platform/math/Math.h"

namespace gym {

class SceneObject;

struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    Aabb Union(const Aabb& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
    Aabb Expanded(float margin) const { return {min - Vec3(margin), max + Vec3(margin)}; }
};

// World position, rotation and (lossy) scale of a scene object.
struct Pose {
    Vec3 position{0.0f};
    Quat rotation = IdentityRotation();
    Vec3 scale{1.0f};

    friend bool operator==(const Pose&, const Pose&) = default;
};

// The object's pose, composed up its parent chain (the same values as Position(), Rotation()
// and LossyScale(), in one walk).
Pose WorldPoseOf(const SceneObject& object);

enum class ShapeKind : uint8_t { Box, Round };

struct WorldShape {
    ShapeKind kind = ShapeKind::Round;
    // Box: centre, unit axes and half extents along them.
    Vec3 center{0.0f};
    Vec3 axes[3] = {kWorldRight, kWorldUp, kWorldForward};
    Vec3 half{0.0f};
    // Round: the segment from a to b, swept by radius.
    Vec3  a{0.0f};
    Vec3  b{0.0f};
    float radius = 0.0f;

    static WorldShape Box(const Vec3& center, const Quat& rotation, const Vec3& half);
    static WorldShape Round(const Vec3& a, const Vec3& b, float radius);

    Aabb       Bounds() const;
    WorldShape Translated(const Vec3& offset) const;
    // Half the thinnest extent: how far the shape may move in one go and still meet anything
    // in its way. [>= 0]
    float Thickness() const;
    bool  IsFinite() const;
};

// How to push shape `a` out of shape `b`: the unit normal points from b towards a and
// `depth` is the distance to move a along it. `hit` is false when they do not overlap.
struct Contact {
    bool  hit = false;
    Vec3  normal{0.0f};
    float depth = 0.0f;
};

Contact Penetration(const WorldShape& a, const WorldShape& b);
// True when the shapes share volume (touching is not overlapping).
bool Overlaps(const WorldShape& a, const WorldShape& b);

} // namespace gym
