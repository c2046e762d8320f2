#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"

namespace gym {

namespace {

constexpr size_t kPartnerRoom = 16; // overlapping partners a collider has room for before it grows

constexpr float kSlop        = 1e-4f; // overlap left alone when blocking, world units
constexpr float kMinStride   = 5e-3f; // shortest sub-step, world units
constexpr int   kMaxSubSteps = 256;
constexpr int   kPushPasses  = 4; // pushes out of scenery per sub-step

bool Contains(const std::vector<uint32_t>& sorted, uint32_t value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

void InsertSorted(std::vector<uint32_t>& sorted, uint32_t value) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), value);
    if (it == sorted.end() || *it != value) sorted.insert(it, value);
}

void EraseSorted(std::vector<uint32_t>& sorted, uint32_t value) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), value);
    if (it != sorted.end() && *it == value) sorted.erase(it);
}

} // namespace

PhysicsWorld::PhysicsWorld() {
    Watch<RigidBody>();
    Watch<Collider>();
}

void PhysicsWorld::OnComponentActivated(Component& component) {
    if (auto* collider = ComponentCast<Collider>(&component)) {
        Register(*collider);
    } else if (auto* body = ComponentCast<RigidBody>(&component)) {
        Register(*body);
    }
}

void PhysicsWorld::OnComponentDeactivated(Component& component) {
    if (auto* collider = ComponentCast<Collider>(&component)) {
        Unregister(*collider);
    } else if (auto* body = ComponentCast<RigidBody>(&component)) {
        Unregister(*body);
    }
}

PhysicsWorld::~PhysicsWorld() {
    // Systems are not owned by the engine: leave it before it can call a dead one.
    if (Engine* engine = Host()) engine->RemoveSystem(*this);
    Clear();
}

// ---------------------------------------------------------------------------------------------
// Registration

bool PhysicsWorld::IsRegistered(const Collider& c) const {
    const uint32_t slot = c.m_slot.value;
    return slot < m_entries.size() && m_entries[slot].stamp != 0 && m_entries[slot].collider.Get() == &c;
}

bool PhysicsWorld::IsRegistered(const RigidBody& b) const {
    const uint32_t slot = b.m_slot.value;
    return slot < m_bodies.size() && m_bodies[slot].stamp != 0 && m_bodies[slot].body.Get() == &b;
}

void PhysicsWorld::Register(Collider& collider) {
    if (IsRegistered(collider) || collider.IsDestroyed()) return;
    uint32_t slot;
    if (!m_freeEntries.empty()) {
        slot = m_freeEntries.back();
        m_freeEntries.pop_back();
    } else {
        slot = uint32_t(m_entries.size());
        m_entries.emplace_back();
        // Room for a crowd of partners from the start; a slot keeps it when it is reused.
        m_entries.back().partners.reserve(kPartnerRoom);
    }
    ColliderEntry& e = m_entries[slot];
    e.collider       = Ref<Collider>(collider);
    e.order          = collider.CreationOrder();
    e.stamp          = ++m_stamps;
    e.objectId       = collider.Object().Id();
    e.cached         = false;
    e.valid          = false;
    e.dirty          = false;
    e.reported       = false;
    e.partners.resize(0);
    e.body = m_ownershipDirty ? -1 : OwnerOf(collider.Object());
    if (e.body >= 0) m_bodies[size_t(e.body)].colliders.push_back(slot);
    collider.m_slot.value = slot;
    ++m_colliderCount;
}

void PhysicsWorld::Unregister(Collider& collider) {
    if (IsRegistered(collider)) Release(collider.m_slot.value);
}

void PhysicsWorld::Register(RigidBody& body) {
    if (IsRegistered(body) || body.IsDestroyed()) return;
    uint32_t slot;
    if (!m_freeBodies.empty()) {
        slot = m_freeBodies.back();
        m_freeBodies.pop_back();
    } else {
        slot = uint32_t(m_bodies.size());
        m_bodies.emplace_back();
    }
    BodyEntry& b = m_bodies[slot];
    b.body       = Ref<RigidBody>(body);
    b.order      = body.m_order.value;
    b.stamp      = ++m_stamps;
    b.objectId   = body.Object().Id();
    b.colliders.resize(0);
    body.m_slot.value = slot;
    ++m_bodyCount;
    m_ownershipDirty = true;
}

void PhysicsWorld::Unregister(RigidBody& body) {
    if (IsRegistered(body)) ReleaseBody(body.m_slot.value);
}

// Forgets a collider: its overlaps end silently, as for anything that stops being active.
void PhysicsWorld::Release(uint32_t slot) {
    ColliderEntry& e = m_entries[slot];
    for (const uint32_t other : e.partners) EraseSorted(m_entries[other].partners, slot);
    e.partners.resize(0);
    m_grid.Remove(slot);
    if (e.body >= 0) std::erase(m_bodies[size_t(e.body)].colliders, slot);
    if (Collider* c = e.collider.Get()) c->m_slot.value = detail::PhysicsSlot::kNone;
    e.collider.Reset();
    e.stamp = 0;
    e.body  = -1;
    e.valid = false;
    e.dirty = false;
    m_freeEntries.push_back(slot);
    --m_colliderCount;
}

void PhysicsWorld::ReleaseBody(uint32_t slot) {
    BodyEntry& b = m_bodies[slot];
    for (const uint32_t c : b.colliders) {
        m_entries[c].body = -1;
        MarkDirty(c); // its pairs are tested again as scenery
    }
    b.colliders.resize(0);
    if (RigidBody* body = b.body.Get()) body->m_slot.value = detail::PhysicsSlot::kNone;
    b.body.Reset();
    b.stamp = 0;
    m_freeBodies.push_back(slot);
    --m_bodyCount;
    m_ownershipDirty = true;
}

void PhysicsWorld::Clear() {
    for (ColliderEntry& e : m_entries) {
        if (Collider* c = e.collider.Get()) c->m_slot.value = detail::PhysicsSlot::kNone;
    }
    for (BodyEntry& b : m_bodies) {
        if (RigidBody* body = b.body.Get()) body->m_slot.value = detail::PhysicsSlot::kNone;
    }
    m_entries.clear();
    m_freeEntries.clear();
    m_bodies.clear();
    m_freeBodies.clear();
    m_bodyOrder.clear();
    m_bodyOfObject.clear();
    m_grid.Clear();
    m_events.clear();
    m_colliderCount  = 0;
    m_bodyCount      = 0;
    m_ownershipDirty = false;
}

void PhysicsWorld::OnSceneActivated(Scene&) {
    Clear();
    m_adopted = true;
}

void PhysicsWorld::OnSceneClosing(Scene&) {
    Clear();
    m_adopted = false;
}

// A world installed after its scene woke up takes over what is already active.
void PhysicsWorld::Adopt() {
    m_adopted      = true;
    Engine* engine = Host();
    if (!engine || !engine->CurrentScene()) return;
    std::vector<RigidBody*> bodies;
    engine->CurrentScene()->FindAllComponents<RigidBody>(bodies);
    for (RigidBody* b : bodies) Register(*b);
    std::vector<Collider*> colliders;
    engine->CurrentScene()->FindAllComponents<Collider>(colliders);
    for (Collider* c : colliders) Register(*c);
}

size_t PhysicsWorld::OverlapCount() const {
    size_t ends = 0;
    for (const ColliderEntry& e : m_entries) ends += e.partners.size();
    return ends / 2;
}

bool PhysicsWorld::AreOverlapping(const Collider& a, const Collider& b) const {
    return IsRegistered(a) && IsRegistered(b) && Contains(m_entries[a.m_slot.value].partners, b.m_slot.value);
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::PhysicsStep(float step) {
    if (!m_adopted) Adopt();
    SweepGone();
    if (m_ownershipDirty) RebuildOwnership();
    for (uint32_t slot = 0; slot < m_entries.size(); ++slot) {
        if (m_entries[slot].stamp != 0) RefreshEntry(slot);
    }
    MoveBodies(step);
    DetectOverlaps();
    Dispatch();
}

// Components destroyed or switched off without telling this world (it was not the current
// engine's then) are dropped here, silently.
void PhysicsWorld::SweepGone() {
    for (uint32_t slot = 0; slot < m_entries.size(); ++slot) {
        const ColliderEntry& e = m_entries[slot];
        if (e.stamp == 0) continue;
        const Collider* c = e.collider.Get();
        if (!c || !c->IsActive()) Release(slot);
    }
    for (uint32_t slot = 0; slot < m_bodies.size(); ++slot) {
        const BodyEntry& b = m_bodies[slot];
        if (b.stamp == 0) continue;
        const RigidBody* body = b.body.Get();
        if (!body || !body->IsActive()) ReleaseBody(slot);
    }
}

// A collider belongs to the body on its own object or on the nearest ancestor with one.
int32_t PhysicsWorld::OwnerOf(const SceneObject& object) const {
    if (m_bodyOfObject.empty()) return -1;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        const auto it = m_bodyOfObject.find(o->Id());
        if (it != m_bodyOfObject.end()) return it->second;
    }
    return -1;
}

void PhysicsWorld::RebuildOwnership() {
    m_ownershipDirty = false;
    m_bodyOrder.resize(0);
    for (uint32_t slot = 0; slot < m_bodies.size(); ++slot) {
        if (m_bodies[slot].stamp != 0) m_bodyOrder.push_back(slot);
    }
    std::sort(m_bodyOrder.begin(), m_bodyOrder.end(),
              [this](uint32_t a, uint32_t b) { return m_bodies[a].order < m_bodies[b].order; });
    m_bodyOfObject.clear();
    for (const uint32_t slot : m_bodyOrder) {
        m_bodyOfObject.try_emplace(m_bodies[slot].objectId, int32_t(slot));
        m_bodies[slot].colliders.resize(0);
    }
    for (uint32_t slot = 0; slot < m_entries.size(); ++slot) {
        ColliderEntry& e = m_entries[slot];
        if (e.stamp == 0) continue;
        const Collider* c     = e.collider.Get();
        const int32_t   owner = c ? OwnerOf(c->Object()) : -1;
        if (owner != e.body) {
            e.body = owner;
            MarkDirty(slot); // pairs inside one body are not reported
        }
        if (owner >= 0) m_bodies[size_t(owner)].colliders.push_back(slot);
    }
}

void PhysicsWorld::MarkDirty(uint32_t slot) {
    ColliderEntry& e = m_entries[slot];
    if (e.dirty) return;
    e.dirty = true;
    m_dirty.push_back(slot);
}

namespace {
// The latest pose stamp of the object and its ancestors.
uint64_t ChainStamp(const SceneObject& object) {
    uint64_t stamp = 0;
    for (const SceneObject* o = &object; o; o = o->Parent()) stamp = std::max(stamp, o->PoseStamp());
    return stamp;
}
} // namespace

void PhysicsWorld::RefreshEntry(uint32_t slot) {
    ColliderEntry&    e = m_entries[slot];
    const Collider&   c = *e.collider.Get(); // live: swept or registered this step
    const ShapeInputs inputs{c.shape, c.size, c.radius, c.height, c.center, c.isTrigger};
    // Nothing on the way up to the root changed since the pose was taken: it is the same.
    const uint64_t stamp = ChainStamp(c.Object());
    if (e.cached && e.valid && stamp == e.poseStamp && inputs == e.inputs) return;
    const Pose pose = WorldPoseOf(c.Object());
    e.poseStamp     = stamp;
    if (e.cached && pose == e.pose && inputs == e.inputs) return;
    e.cached  = true;
    e.pose    = pose;
    e.inputs  = inputs;
    e.trigger = c.isTrigger;
    e.shape   = c.ShapeAt(pose);
    e.bounds  = e.shape.Bounds();
    e.valid   = e.shape.IsFinite() && IsFinite(e.bounds.min) && IsFinite(e.bounds.max);
    if (e.valid) {
        m_grid.Place(slot, e.bounds);
    } else {
        m_grid.Remove(slot);
        if (!e.reported) {
            e.reported = true;
            Log::Error("Collider on \"" + c.Object().Path() +
                       "\": its world shape is not finite (position, rotation, scale or fields); "
                       "it takes no part in physics until it is");
        }
    }
    MarkDirty(slot);
}

// ---------------------------------------------------------------------------------------------
// Bodies

void PhysicsWorld::MoveBodies(float step) {
    for (const uint32_t slot : m_bodyOrder) {
        const BodyEntry& b    = m_bodies[slot];
        RigidBody*       body = b.body.Get();
        if (b.stamp == 0 || !body || !body->IsActive()) continue;
        SceneObject& object = body->Object();

        if (body->m_rotationPending) {
            body->m_rotationPending = false;
            object.SetRotation(body->m_targetRotation);
            for (const uint32_t c : b.colliders) RefreshEntry(c);
        }
        const Vec3 start = WorldPoseOf(object).position;
        Vec3       delta(0.0f);
        bool       byMove     = false;
        bool       byVelocity = false;
        if (body->m_movePending) {
            body->m_movePending = false;
            delta               = body->m_targetPosition - start;
            byMove              = true;
        } else if (step > 0.0f && IsFinite(body->velocity)) {
            delta      = body->velocity * step;
            byVelocity = true;
        }
        // Bodies at rest are still pushed out of scenery that moved into them.
        const Vec3 wanted = delta;
        if (!body->isKinematic)
            delta =
                Block(b, delta, byVelocity ? &body->velocity : nullptr, byMove && body->keepsPaceAlongWalls);
        if (delta == Vec3(0.0f) || !IsFinite(delta)) continue;
        object.SetPosition(byMove && delta == wanted ? body->m_targetPosition : start + delta);
        for (const uint32_t c : b.colliders) RefreshEntry(c);
    }
}

// The part of `delta` the body can travel: sub-steps no longer than half its thinnest solid
// shape, each followed by pushes out of the solid scenery it reached, so it stops at walls,
// slides along them and cannot pass through one. A velocity loses its part into the walls.
//
// With `keepPace`, a move that meets scenery at a slant is turned along it: the sideways part
// of the move alone would crawl when the move points nearly into the wall (a finger aiming at
// something behind a shelf), so the slide gains pace the more the move slants, up to the move's
// own length from 30 degrees off the wall's normal; a move within 6 degrees of it still stops.
Vec3 PhysicsWorld::Block(const BodyEntry& body, const Vec3& delta, Vec3* velocity, bool keepPace) {
    m_bodyShapes.resize(0);
    float thickness = std::numeric_limits<float>::max();
    Aabb  sweep;
    for (const uint32_t slot : body.colliders) {
        const ColliderEntry& e = m_entries[slot];
        if (!e.valid || e.trigger) continue;
        sweep = m_bodyShapes.empty() ? e.bounds : sweep.Union(e.bounds);
        m_bodyShapes.push_back(e.shape);
        thickness = std::min(thickness, e.shape.Thickness());
    }
    if (m_bodyShapes.empty()) return delta;

    const float stride = std::max(0.5f * thickness, kMinStride);
    const float length = glm::length(delta);
    const int   steps  = std::clamp(int(std::ceil(length / stride)), 1, kMaxSubSteps);
    sweep              = sweep.Union({sweep.min + delta, sweep.max + delta}).Expanded(2.0f * stride + kSlop);

    m_candidates.resize(0);
    m_grid.Query(sweep, [&](uint32_t id) {
        if (!m_grid.Bounds(id).Overlaps(sweep)) return;
        const ColliderEntry& e = m_entries[id];
        if (e.valid && !e.trigger && e.body < 0) m_candidates.push_back(id);
    });
    if (m_candidates.empty()) return delta;

    Vec3       pushed(0.0f);
    const Vec3 reached = Sweep(delta, steps, velocity, pushed);
    if (!keepPace || length <= 1e-6f) return reached;
    // The wall's normal across the floor, from the pushes this move met.
    Vec3 normal(pushed.x, 0.0f, pushed.z);
    if (glm::length(normal) < 1e-6f || glm::length(reached) >= length * 0.999f) return reached;
    normal            = glm::normalize(normal);
    const Vec3  flat  = Vec3(delta.x, 0.0f, delta.z);
    const Vec3  along = flat - normal * glm::dot(flat, normal);
    const float slant = glm::length(along) / length; // the sine of the angle off the normal
    const float t     = std::clamp((slant - 0.1f) / 0.4f, 0.0f, 1.0f);
    const float pace  = slant + (1.0f - slant) * t * t * (3.0f - 2.0f * t);
    if (glm::length(along) < 1e-6f || pace <= slant + 1e-4f) return reached;
    const Vec3 turned = glm::normalize(along) * (length * pace) + Vec3(0.0f, delta.y, 0.0f);
    Vec3       unused(0.0f);
    const Vec3 slid = Sweep(turned, steps, velocity, unused);
    return glm::length(slid) > glm::length(reached) ? slid : reached;
}

Vec3 PhysicsWorld::Sweep(const Vec3& delta, int steps, Vec3* velocity, Vec3& pushed) {
    const Vec3 move = delta / float(steps);
    Vec3       offset(0.0f);
    for (int k = 0; k < steps; ++k) {
        offset += move;
        Depenetrate(offset, velocity, pushed);
    }
    return offset;
}

void PhysicsWorld::Depenetrate(Vec3& offset, Vec3* velocity, Vec3& pushedAlong) {
    for (int pass = 0; pass < kPushPasses; ++pass) {
        bool pushed = false;
        for (const WorldShape& shape : m_bodyShapes) {
            for (const uint32_t id : m_candidates) {
                const Contact contact = Penetration(shape.Translated(offset), m_entries[id].shape);
                if (!contact.hit || contact.depth <= kSlop) continue;
                offset += contact.normal * contact.depth;
                pushedAlong += contact.normal * contact.depth;
                pushed = true;
                if (velocity) {
                    const float into = glm::dot(*velocity, contact.normal);
                    if (into < 0.0f) *velocity -= contact.normal * into;
                }
            }
        }
        if (!pushed) return;
    }
}

// ---------------------------------------------------------------------------------------------
// Overlaps

void PhysicsWorld::DetectOverlaps() {
    if (m_found.capacity() == 0) {
        m_found.reserve(kPartnerRoom * 4);
        m_changed.reserve(kPartnerRoom * 4);
    }
    for (const uint32_t slot : m_dirty) {
        ColliderEntry& e = m_entries[slot];
        if (e.stamp == 0 || !e.dirty) continue;
        e.dirty = false;
        m_found.resize(0);
        if (e.valid) {
            // The bounds first, from the grid's own list: most of what the cells hold is not
            // near, and a collider's entry is several cache lines away.
            m_grid.Query(e.bounds, [&](uint32_t id) {
                if (id == slot || !e.bounds.Overlaps(m_grid.Bounds(id))) return;
                const ColliderEntry& o = m_entries[id];
                if (!o.valid || (!e.trigger && !o.trigger) || o.objectId == e.objectId) return;
                if (e.body >= 0 && e.body == o.body) return;
                if (Overlaps(e.shape, o.shape)) m_found.push_back(id);
            });
            std::sort(m_found.begin(), m_found.end());
        }
        if (m_found == e.partners) continue; // nothing entered or left
        // Partners no longer found have been left; found ones not yet partners are entered.
        m_changed.resize(0);
        std::set_difference(e.partners.begin(), e.partners.end(), m_found.begin(), m_found.end(),
                            std::back_inserter(m_changed));
        for (const uint32_t other : m_changed) {
            Unpair(slot, other);
            AddEvent(false, slot, other);
        }
        m_changed.resize(0);
        std::set_difference(m_found.begin(), m_found.end(), e.partners.begin(), e.partners.end(),
                            std::back_inserter(m_changed));
        for (const uint32_t other : m_changed) {
            Pair(slot, other);
            AddEvent(true, slot, other);
        }
    }
    m_dirty.resize(0);
}

void PhysicsWorld::Pair(uint32_t a, uint32_t b) {
    InsertSorted(m_entries[a].partners, b);
    InsertSorted(m_entries[b].partners, a);
}

void PhysicsWorld::Unpair(uint32_t a, uint32_t b) {
    EraseSorted(m_entries[a].partners, b);
    EraseSorted(m_entries[b].partners, a);
}

void PhysicsWorld::AddEvent(bool enter, uint32_t a, uint32_t b) {
    if (m_entries[b].order < m_entries[a].order) std::swap(a, b);
    Event e;
    e.enter  = enter;
    e.first  = m_entries[a].order;
    e.second = m_entries[b].order;
    e.slotA  = a;
    e.slotB  = b;
    e.stampA = m_entries[a].stamp;
    e.stampB = m_entries[b].stamp;
    m_events.push_back(e);
}

bool PhysicsWorld::StillValid(const Event& e) const {
    if (e.slotA >= m_entries.size() || e.slotB >= m_entries.size()) return false;
    const ColliderEntry& a = m_entries[e.slotA];
    const ColliderEntry& b = m_entries[e.slotB];
    if (a.stamp != e.stampA || b.stamp != e.stampB) return false;
    const Collider* ca = a.collider.Get();
    const Collider* cb = b.collider.Get();
    return ca && cb && ca->IsActive() && cb->IsActive();
}

void PhysicsWorld::Dispatch() {
    if (m_events.empty()) return;
    // Leaves first, so that a body stepping from one volume into the next leaves before it
    // enters; then pair by pair in creation order.
    std::sort(m_events.begin(), m_events.end(), [](const Event& x, const Event& y) {
        if (x.enter != y.enter) return !x.enter;
        if (x.first != y.first) return x.first < y.first;
        return x.second < y.second;
    });
    m_sending.swap(m_events);
    m_events.resize(0);
    for (const Event& event : m_sending) {
        if (!StillValid(event)) continue;
        m_receivers.resize(0);
        for (const uint32_t slot : {event.slotA, event.slotB}) {
            const SceneObject& object = m_entries[slot].collider->Object();
            for (size_t i = 0; i < object.ComponentCount(); ++i) {
                m_receivers.push_back({Ref<Component>(object.ComponentAt(i)), slot == event.slotA});
            }
        }
        // Every call may change the scene: look everything up again each time.
        for (const Receiver& r : m_receivers) {
            if (!StillValid(event)) break;
            Component* component = r.component.Get();
            if (!component || !component->IsActive()) continue;
            Collider& other = *m_entries[r.onA ? event.slotB : event.slotA].collider;
            if (event.enter) {
                component->OnTriggerEnter(other);
            } else {
                component->OnTriggerLeave(other);
            }
        }
    }
    m_sending.resize(0);
}

} // namespace gym
