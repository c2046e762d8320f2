// Physics: colliders (box, sphere, capsule; solid or trigger), rigid bodies moved within the
// physics step, and the world that blocks bodies at solid scenery and reports trigger enter
// and leave. This header names the pieces and registers the component types for scene data.
#pragma once

#include <cstdint>

namespace gym {

class Collider;
class RigidBody;
class PhysicsWorld;

// Registers Collider and RigidBody for scene files (called once at start-up).
void RegisterPhysicsComponents();

namespace detail {

// A component's place in the physics world's tables. A copy (a template instance) starts
// unregistered.
struct PhysicsSlot {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t value = kNone;

    PhysicsSlot() = default;
    PhysicsSlot(const PhysicsSlot&) {}
    PhysicsSlot& operator=(const PhysicsSlot&) { return *this; }
};

// A number that orders physics components by creation, for a stable order of notifications.
// Never reused; a copy gets a new one.
struct CreationOrder {
    uint64_t value = Next();

    CreationOrder() = default;
    CreationOrder(const CreationOrder&) {}
    CreationOrder& operator=(const CreationOrder&) { return *this; }

private:
    static uint64_t Next();
};

} // namespace detail

} // namespace gym
