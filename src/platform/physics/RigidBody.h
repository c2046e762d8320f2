// RigidBody: makes a scene object (with its colliders) a moving body of the physics world.
// Game code moves it by position and rotation, applied in the physics step after every
// component's OnPhysicsStep, or lets it travel at a velocity. A body that is not kinematic is
// stopped by solid scenery and slides along it; bodies do not push one another.
#pragma once

#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Component.h"

namespace gym {

class SceneObject;

class RigidBody : public ComponentOf<RigidBody> {
public:
    static constexpr std::string_view kTypeName = "RigidBody";

    Vec3 velocity    = Vec3(0.0f); ///< world units/s; travelled in each step without a move
    bool isKinematic = false;      ///< goes where it is moved, through scenery; sets off triggers
    bool keepsPaceAlongWalls =
        false; ///< a move that meets scenery at a slant slides along it at (nearly) the move's pace

    void Describe(FieldVisitor& v) override;
    void OnDeactivate() override;

    // World position and rotation to reach in the coming physics step (the last call before
    // the step counts). The move is blocked by solid scenery unless the body is kinematic.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);
    void SetVelocityZero() { velocity = Vec3(0.0f); }
    // Puts the object at a world position now, dropping any pending move: nothing is swept on
    // the way, and the next physics step sees the body there.
    void Teleport(const Vec3& position);

    bool HasPendingMove() const { return m_movePending || m_rotationPending; }

private:
    friend class PhysicsWorld;

    Vec3                  m_targetPosition  = Vec3(0.0f);
    Quat                  m_targetRotation  = IdentityRotation();
    bool                  m_movePending     = false;
    bool                  m_rotationPending = false;
    detail::PhysicsSlot   m_slot;
    detail::CreationOrder m_order;
};

// Puts an object at a world position at once, through its rigid body when it has one.
void Teleport(SceneObject& object, const Vec3& position);

} // namespace gym
