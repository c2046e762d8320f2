/*
 * Takes orders to move a body: MovePosition and MoveRotation only store a target and raise a flag
 * for the physics step, while the two Teleport functions write the object's position at once.
 */
#include "platform/physics/RigidBody.h"

#include "platform/scene/SceneObject.h"

namespace gym {

void RigidBody::Describe(FieldVisitor& v) {
    v.Field("velocity", velocity);
    v.Field("isKinematic", isKinematic);
    v.Field("keepsPaceAlongWalls", keepsPaceAlongWalls);
}

void RigidBody::OnDeactivate() {
    m_movePending     = false;
    m_rotationPending = false;
}

void RigidBody::MovePosition(const Vec3& position) {
    if (!IsFinite(position)) return;
    m_targetPosition = position;
    m_movePending    = true;
}

void RigidBody::MoveRotation(const Quat& rotation) {
    // A NaN or infinite component makes the squared length non-finite, and a near-zero quaternion
    // could not be normalized.
    const float length2 = glm::dot(rotation, rotation);
    if (!std::isfinite(length2) || length2 < 1e-12f) return;
    m_targetRotation  = glm::normalize(rotation);
    m_rotationPending = true;
}

void RigidBody::Teleport(const Vec3& position) {
    // The pending move goes even if the new position is refused; a pending rotation stays.
    m_movePending = false;
    if (IsFinite(position)) Object().SetPosition(position);
}

void Teleport(SceneObject& object, const Vec3& position) {
    if (RigidBody* body = object.Get<RigidBody>()) {
        body->Teleport(position);
    } else if (IsFinite(position)) {
        object.SetPosition(position);
    }
}

} // namespace gym
