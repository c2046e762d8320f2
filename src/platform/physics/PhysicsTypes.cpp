/*
 * Supplies creation numbers from one shared counter and registers the physics component types.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace gym {

uint64_t detail::CreationOrder::Next() {
    static uint64_t next = 0;
    // Incremented first, so numbers start at 1.
    return ++next;
}

void RegisterPhysicsComponents() {
    ComponentTypes::Register<Collider>();
    ComponentTypes::Register<RigidBody>();
}

} // namespace gym
