// PhysicsWorld: the physics service of the frame. It keeps the active colliders and rigid
// bodies, and in each fixed step (after every component's OnPhysicsStep):
//   1. drops colliders that went away (their overlaps end without a leave notification);
//   2. refreshes the world shape of every collider whose object moved or whose fields changed;
//   3. applies the bodies' moves and velocities, in creation order; a body that is not
//      kinematic is pushed out of solid scenery in sub-steps short enough not to pass through;
//   4. tests every collider that changed against its neighbours in the broad-phase grid:
//      a pair overlaps when at least one of the two is a trigger, they are on different
//      objects and do not belong to the same body;
//   5. sends OnTriggerLeave, then OnTriggerEnter, to every active component of both objects,
//      with the other collider, pair by pair in the colliders' creation order.
// Events are gathered first and sent afterwards; each one is checked again before each call,
// so receivers may destroy or switch off anything. The engine does not own its systems:
// destroying the world takes it out of the current engine.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SpatialGrid.h"

namespace gym {

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&)            = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void OnSceneActivated(Scene& scene) override;
    void OnSceneClosing(Scene& scene) override;
    void PhysicsStep(float step) override;
    // Installed after its scene woke up: takes over what is active at its first step.
    void OnJoined(Scene&) override {}

    // Edge of a broad-phase cell, world units. [> 0, default 4]
    void  SetCellSize(float size) { m_grid.SetCellSize(size); }
    float CellSize() const { return m_grid.CellSize(); }

    // Colliders and bodies of the engine's scene enrol as they become active and leave as
    // they stop (the scene tells this world).
    void OnComponentActivated(Component& component) override;
    void OnComponentDeactivated(Component& component) override;
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(RigidBody& body);
    void Unregister(RigidBody& body);

    size_t ColliderCount() const { return m_colliderCount; }
    size_t BodyCount() const { return m_bodyCount; }
    size_t OverlapCount() const;
    // Whether the two colliders overlapped at the last step.
    bool AreOverlapping(const Collider& a, const Collider& b) const;

private:
    struct ShapeInputs {
        ColliderShape shape     = ColliderShape::Box;
        Vec3          size      = Vec3(0.0f);
        float         radius    = 0.0f;
        float         height    = 0.0f;
        Vec3          center    = Vec3(0.0f);
        bool          isTrigger = false;

        friend bool operator==(const ShapeInputs&, const ShapeInputs&) = default;
    };

    struct ColliderEntry {
        Ref<Collider>         collider;
        uint64_t              order    = 0;  // the collider's creation order
        uint64_t              stamp    = 0;  // registration number; 0: a free slot
        int32_t               body     = -1; // owning body slot; -1: scenery
        uint32_t              objectId = 0;
        Pose                  pose;
        ShapeInputs           inputs;
        WorldShape            shape;
        Aabb                  bounds;
        bool                  cached    = false; // pose and inputs hold the last values seen
        uint64_t              poseStamp = 0;     // the object's chain's pose stamp when pose was taken
        bool                  valid     = false; // finite shape, filed in the grid
        bool                  trigger   = false;
        bool                  dirty     = false; // to be tested for overlaps this step
        bool                  reported  = false; // a non-finite shape was reported
        std::vector<uint32_t> partners;          // overlapping colliders' slots, sorted
    };

    struct BodyEntry {
        Ref<RigidBody>        body;
        uint64_t              order    = 0;
        uint64_t              stamp    = 0;
        uint32_t              objectId = 0;
        std::vector<uint32_t> colliders; // slots of the colliders it carries
    };

    struct Event {
        bool     enter  = false;
        uint64_t first  = 0; // creation orders of the two colliders, first < second
        uint64_t second = 0;
        uint32_t slotA  = 0; // the collider created first
        uint32_t slotB  = 0;
        uint64_t stampA = 0;
        uint64_t stampB = 0;
    };

    struct Receiver {
        Ref<Component> component;
        bool           onA = false; // on the first collider's object: the other is B
    };

    bool    IsRegistered(const Collider& c) const;
    bool    IsRegistered(const RigidBody& b) const;
    void    Adopt();
    void    Clear();
    void    Release(uint32_t slot);
    void    ReleaseBody(uint32_t slot);
    void    SweepGone();
    int32_t OwnerOf(const SceneObject& object) const;
    void    RebuildOwnership();
    void    RefreshEntry(uint32_t slot);
    void    MarkDirty(uint32_t slot);
    void    MoveBodies(float step);
    Vec3    Block(const BodyEntry& body, const Vec3& delta, Vec3* velocity, bool keepPace);
    Vec3    Sweep(const Vec3& delta, int steps, Vec3* velocity, Vec3& pushed);
    void    Depenetrate(Vec3& offset, Vec3* velocity, Vec3& pushed);
    void    DetectOverlaps();
    void    Pair(uint32_t a, uint32_t b);
    void    Unpair(uint32_t a, uint32_t b);
    void    AddEvent(bool enter, uint32_t a, uint32_t b);
    bool    StillValid(const Event& e) const;
    void    Dispatch();

    SpatialGrid                           m_grid;
    std::vector<ColliderEntry>            m_entries;
    std::vector<uint32_t>                 m_freeEntries;
    std::vector<BodyEntry>                m_bodies;
    std::vector<uint32_t>                 m_freeBodies;
    std::vector<uint32_t>                 m_bodyOrder; // live body slots, by creation
    std::unordered_map<uint32_t, int32_t> m_bodyOfObject;
    size_t                                m_colliderCount  = 0;
    size_t                                m_bodyCount      = 0;
    uint64_t                              m_stamps         = 0;
    bool                                  m_adopted        = false;
    bool                                  m_ownershipDirty = false;

    // Per-step buffers, kept for their memory.
    std::vector<uint32_t>   m_dirty;
    std::vector<uint32_t>   m_found;
    std::vector<uint32_t>   m_changed;
    std::vector<uint32_t>   m_candidates;
    std::vector<WorldShape> m_bodyShapes;
    std::vector<Event>      m_events;
    std::vector<Event>      m_sending;
    std::vector<Receiver>   m_receivers;
};

} // namespace gym
