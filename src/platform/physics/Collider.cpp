/*
 * Turns a collider's fields and its object's world pose into the shape used for physics.
 * Activation logs negative or non-finite sizes but changes no field. ShapeAt does its own clamping
 * on every call, so fields edited after activation are handled too.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"

namespace gym {

void Collider::Describe(FieldVisitor& v) {
    v.Enum("shape", shape, kColliderShapeNames);
    v.Field("size", size).Min(0.0f).Max(kLargestShape);
    v.Field("radius", radius).Min(0.0f).Max(kLargestShape);
    v.Field("height", height).Min(0.0f).Max(kLargestShape);
    v.Field("center", center).Min(-kWorldLimit).Max(kWorldLimit);
    v.Field("isTrigger", isTrigger);
}

void Collider::OnActivate() { ReportBadFields(); }

void Collider::ReportBadFields() {
    // Set only once a bad field is found, so a collider that passes is checked again at its next
    // activation.
    if (m_reported) return;
    std::ostringstream problems;
    auto               check = [&](const char* field, float value) {
        if (std::isfinite(value) && value >= 0.0f) return;
        problems << (problems.tellp() > 0 ? ", " : "") << field << " is " << value;
    };
    check("size.x", size.x);
    check("size.y", size.y);
    check("size.z", size.z);
    check("radius", radius);
    check("height", height);
    if (problems.tellp() == 0) return;
    m_reported = true;
    Log::Error("Collider on \"" + Object().Path() + "\": " + problems.str() +
               " (sizes must be finite and >= 0; read as 0)");
}

WorldShape Collider::ShapeAt(const Pose& pose) const {
    const auto nonNegative = [](float v) { return v > 0.0f ? v : 0.0f; }; // NaN reads as 0
    const Vec3 scale       = glm::abs(pose.scale);
    // The offset keeps the sign of the scale, so a mirrored object mirrors its centre; sizes use
    // the absolute scale.
    const Vec3 middle      = pose.position + pose.rotation * (pose.scale * center);
    switch (shape) {
    case ColliderShape::Sphere: {
        const float r = nonNegative(radius) * std::max({scale.x, scale.y, scale.z});
        return WorldShape::Round(middle, middle, r);
    }
    case ColliderShape::Capsule: {
        const float r    = nonNegative(radius) * std::max(scale.x, scale.z);
        // Half the distance between the cap centres: height 2 and radius 0.5 at scale 1 give 0.5.
        // A height below the diameter gives 0, which leaves a sphere.
        const float half = std::max(0.0f, 0.5f * nonNegative(height) * scale.y - r);
        const Vec3  axis = pose.rotation * kWorldUp;
        return WorldShape::Round(middle - axis * half, middle + axis * half, r);
    }
    case ColliderShape::Box:
    default: {
        const Vec3 half(nonNegative(size.x), nonNegative(size.y), nonNegative(size.z));
        // Halves the edges: size 1 at scale 2 reaches 1 from the middle.
        return WorldShape::Box(middle, pose.rotation, 0.5f * half * scale);
    }
    }
}

WorldShape Collider::WorldShapeNow() const { return ShapeAt(WorldPoseOf(Object())); }

} // namespace gym
