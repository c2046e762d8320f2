// Collider: the shape a scene object has for the physics world. Solid colliders on objects
// without a rigid body are scenery (walls, machine bodies) that blocks bodies; trigger
// colliders are volumes that report enter and leave. The shape follows the object's world
// position, rotation and scale; it registers with the physics world while active.
#pragma once

#include <array>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Shapes.h"
#include "platform/scene/Component.h"

namespace gym {

enum class ColliderShape : int32_t { Box = 0, Sphere = 1, Capsule = 2 };
inline constexpr std::array<const char*, 3> kColliderShapeNames = {"box", "sphere", "capsule"};

class Collider : public ComponentOf<Collider> {
public:
    static constexpr std::string_view kTypeName = "Collider";

    ColliderShape shape     = ColliderShape::Box; ///< "box", "sphere" or "capsule"
    Vec3          size      = Vec3(1.0f);         ///< box edges along local x, y, z; local units. [>= 0]
    float         radius    = 0.5f;               ///< sphere or capsule radius, local units. [>= 0]
    float         height    = 2.0f;               ///< capsule length on local y, caps included. [>= 0]
    Vec3          center    = Vec3(0.0f);         ///< shape centre in the object's frame, local units
    bool          isTrigger = false;              ///< reports enter and leave; blocks nothing

    void Describe(FieldVisitor& v) override;
    void OnActivate() override;

    bool IsSolid() const { return !isTrigger; }
    // The shape placed at an object pose (scale applies: a box by axis, a sphere's radius by
    // the largest axis, a capsule's radius by the larger of x and z and its height by y).
    WorldShape ShapeAt(const Pose& pose) const;
    // The shape at the object's current pose.
    WorldShape WorldShapeNow() const;
    uint64_t   CreationOrder() const { return m_order.value; }

private:
    friend class PhysicsWorld;

    void ReportBadFields();

    detail::PhysicsSlot   m_slot;
    detail::CreationOrder m_order;
    bool                  m_reported = false; // bad fields were reported once
};

} // namespace gym
