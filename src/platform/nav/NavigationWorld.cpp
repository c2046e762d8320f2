#include "platform/nav/NavigationWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBake.h"

namespace gym {

namespace {

constexpr int   kQueryNodes    = 2048;
constexpr int   kMinCrowd      = 64; // crowd slots at first; doubled when they run out
constexpr float kNearSearch[3] = {2.0f, 4.0f, 2.0f};
constexpr float kFarSearch[3]  = {1000.0f, 1000.0f, 1000.0f};
constexpr float kMovedEpsilon  = 1e-4f; // an object moved further than this was moved by game code
constexpr float kMinApproach   = 0.2f;  // slowest final approach, as a share of the agent's speed
constexpr float kArrived       = 1e-4f;
constexpr float kDroppedCorner = 0.05f;  // the crowd drops a path's last corner closer than 0.01
constexpr float kTurnMinSpeed  = 0.05f;  // below this an agent keeps its facing, units per second
constexpr float kRefineReach   = 100.0f; // how far off the mesh a destination is looked at as it is
constexpr float kStuckMove     = 0.5f;   // staying within this of one place ...
constexpr float kStuckTime     = 1.0f;   // ... for this long, seconds, far from its goal: stuck
constexpr float kSlipTime      = 1.0f;   // a stuck agent slips past the others for this long, seconds
constexpr float kSlipRadius    = 0.05f;  // its body meanwhile, units
constexpr float kStallFar      = 1.0f;   // a stall: its goal further than this ...
constexpr float kStallMove     = 0.5f;   // ... and it stays within this of one place

struct QueryFree {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdFree {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

Vec3 FromDt(const float* v) { return Vec3(v[0], v[1], v[2]); }

float Distance2D(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string Text(const Vec3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

// A field value in its limits; `ok` is cleared when it was not finite.
float Sanitize(float value, float lo, float hi, float fallback, bool& ok) {
    if (!std::isfinite(value)) {
        ok = false;
        return fallback;
    }
    return std::clamp(value, lo, hi);
}

// The agent's body and walk as the crowd wants them.
struct AgentShape {
    float speed = 0, acceleration = 0, radius = 0, height = 0, arrival = 0;
    bool  operator==(const AgentShape&) const = default;
};

AgentShape ShapeOf(const NavAgent& a, bool& ok) {
    using L = NavAgentLimits;
    return {Sanitize(a.speed, 0.0f, L::kMaxSpeed, 3.5f, ok),
            Sanitize(a.acceleration, 0.0f, L::kMaxAcceleration, 8.0f, ok),
            Sanitize(a.radius, 0.0f, L::kMaxRadius, 0.35f, ok),
            Sanitize(a.height, L::kMinHeight, L::kMaxHeight, 2.0f, ok),
            Sanitize(a.arrivalDistance, 0.0f, L::kMaxArrival, 0.0f, ok)};
}

// A crowd this big (far beyond any level's) steers more cheaply: neighbours within 4 radii
// instead of 8, and one ring of avoidance samples refined once. It goes back to the full
// steering once it has shrunk well below.
constexpr size_t kBigCrowd   = 160;
constexpr size_t kSmallCrowd = 120;
constexpr int    kFullAvoid  = 0; // obstacle-avoidance setting of the crowd
constexpr int    kLightAvoid = 1;

dtCrowdAgentParams CrowdParams(const AgentShape& s, bool light) {
    dtCrowdAgentParams p{};
    p.radius                = s.radius;
    p.height                = s.height;
    p.maxAcceleration       = s.acceleration;
    p.maxSpeed              = s.speed;
    p.collisionQueryRange   = std::max(1.0f, s.radius * (light ? 4.0f : 8.0f));
    p.pathOptimizationRange = std::max(5.0f, s.radius * 30.0f);
    p.separationWeight      = 2.0f;
    p.updateFlags           = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = static_cast<unsigned char>(light ? kLightAvoid : kFullAvoid);
    p.queryFilterType       = 0;
    return p;
}

// Turns the object about the vertical toward its horizontal velocity, by at most
// `degreesPerSecond` times the frame length.
void TurnToward(SceneObject& object, const Vec3& velocity, float degreesPerSecond, float dt) {
    if (!(degreesPerSecond > 0.0f) || std::hypot(velocity.x, velocity.z) < kTurnMinSpeed) return;
    const float wanted  = std::atan2(velocity.x, velocity.z);
    const Vec3  forward = object.Forward();
    const float current =
        std::hypot(forward.x, forward.z) > 1e-4f ? std::atan2(forward.x, forward.z) : wanted;
    float       delta = std::remainder(wanted - current, 2.0f * glm::pi<float>());
    const float step  = glm::radians(degreesPerSecond) * dt;
    delta             = std::clamp(delta, -step, step);
    object.SetRotation(glm::angleAxis(current + delta, kWorldUp));
}

} // namespace

struct NavigationWorld::Impl {
    struct Entry {
        Ref<NavAgent> agent;
        int           crowd = -1; // slot in the crowd; kept here too so a lost agent is released
        AgentShape    shape;
        bool          hold      = false;
        bool          badFields = false; // a non-finite field was reported
        bool  refined = false; // an unreachable destination was replaced by the nearest reachable point
        Vec3  prevPos{0.0f};
        Vec3  prevVel{0.0f};
        Vec3  stuckFrom{0.0f}; // where the agent was when it last made headway
        float stuckTime = 0.0f;
        float slipTime  = 0.0f; // left of a slip past the other agents
        Vec3  stallFrom{0.0f};  // where its present stall began
        float stallTime = 0.0f;
    };

    NavBakeCache                               bake; // workers and the last build's tiles
    NavMeshPtr                                 mesh;
    std::unique_ptr<dtNavMeshQuery, QueryFree> query;
    std::unique_ptr<dtCrowd, CrowdFree>        crowd;
    dtQueryFilter                              filter;
    NavBuildSettings                           settings;
    NavBuildStats                              stats;
    std::vector<Entry>                         entries;
    std::vector<dtPolyRef>                     reachable;     // scratch for the reachable-area search
    bool                                       light = false; // a big crowd: the cheaper steering
    float                                      updateMicroseconds = 0.0f;
    NavStall                                   longest;

    Entry* Find(const NavAgent& a) {
        for (Entry& e : entries) {
            if (e.agent.Id() == a.Handle()) return &e;
        }
        return nullptr;
    }

    Vec3 boundsMin{0.0f}, boundsMax{0.0f}; // of the current mesh

    void MeasureBounds() {
        boundsMin                = Vec3(INFINITY);
        boundsMax                = Vec3(-INFINITY);
        const dtNavMesh* navMesh = mesh.get();
        for (int i = 0; navMesh && i < navMesh->getMaxTiles(); ++i) {
            const dtMeshTile* tile = navMesh->getTile(i);
            if (!tile || !tile->header) continue;
            boundsMin = glm::min(boundsMin, FromDt(tile->header->bmin));
            boundsMax = glm::max(boundsMax, FromDt(tile->header->bmax));
        }
    }

    // The point of the mesh nearest to `p`, searched near it first, then further out. A point
    // further off than any search reaches (game code may put an object anywhere) is first
    // brought inside the mesh's bounds.
    bool Nearest(const Vec3& p, dtPolyRef& ref, Vec3& out) const {
        if (!query || !IsFinite(p)) return false;
        const Vec3 inside = glm::clamp(p, boundsMin, boundsMax);
        for (const auto& [from, extents] :
             {std::pair{p, kNearSearch}, std::pair{p, kFarSearch}, std::pair{inside, kFarSearch}}) {
            float     point[3];
            dtPolyRef r = 0;
            if (dtStatusSucceed(query->findNearestPoly(&from.x, extents, &filter, &r, point)) && r) {
                ref = r;
                out = FromDt(point);
                return true;
            }
        }
        return false;
    }

    dtCrowdAgent* CrowdAgent(const Entry& e) const {
        return e.crowd >= 0 && crowd ? crowd->getEditableAgent(e.crowd) : nullptr;
    }

    void PutObject(NavAgent& a, const Vec3& p) {
        a.Object().SetPosition(p);
        a.m_run.lastPosition = a.Object().Position();
    }

    void Detach(Entry& e, NavAgent* a) {
        if (e.crowd >= 0 && crowd) crowd->removeAgent(e.crowd);
        e.crowd = -1;
        if (a) a->m_run.crowdIndex = -1;
    }

    // Reads the agent's fields into the entry; true when they changed.
    bool ReadShape(Entry& e, const NavAgent& a) {
        bool             ok    = true;
        const AgentShape shape = ShapeOf(a, ok);
        if (!ok && !e.badFields) {
            Log::Error("NavAgent on " + a.Object().Path() +
                       ": speed, acceleration, radius, height and arrivalDistance must be finite; "
                       "using defaults for the bad ones");
        }
        e.badFields        = !ok;
        const bool changed = !(shape == e.shape);
        e.shape            = shape;
        return changed;
    }

    // Sends the crowd agent toward the agent's destination, or holds it.
    void Retarget(Entry& e, NavAgent& a) {
        e.refined = false;
        if (e.crowd < 0) return;
        dtPolyRef ref = 0;
        Vec3      on;
        if (!a.m_run.hasDestination || !Nearest(a.m_run.requested, ref, on)) {
            crowd->resetMoveTarget(e.crowd);
            return;
        }
        a.m_run.target = on;
        if (a.holdPosition) {
            crowd->resetMoveTarget(e.crowd);
        } else {
            crowd->requestMoveTarget(e.crowd, ref, &on.x);
        }
    }

    int Placed() const {
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.crowd >= 0; }));
    }

    // Puts the agent into the crowd at the point of the mesh nearest to `position`.
    void Place(Entry& e, NavAgent& a, const Vec3& position) {
        Detach(e, &a);
        dtPolyRef ref = 0;
        Vec3      on;
        if (!crowd || !Nearest(position, ref, on)) return;
        if (Placed() >= crowd->getAgentCount()) {
            NewCrowd(crowd->getAgentCount() * 2); // places everyone, this agent too
            return;
        }
        ReadShape(e, a);
        const dtCrowdAgentParams params = CrowdParams(e.shape, light);
        const int                index  = crowd->addAgent(&on.x, &params);
        if (index < 0) return;
        e.crowd = a.m_run.crowdIndex = index;
        e.hold                       = a.holdPosition;
        e.stuckFrom                  = on;
        e.stuckTime = e.slipTime = 0.0f;
        dtCrowdAgent* ag         = crowd->getEditableAgent(index);
        const Vec3    v          = a.holdPosition ? Vec3(0.0f) : a.m_run.velocity;
        dtVcopy(ag->vel, &v.x);
        a.m_run.velocity = v;
        PutObject(a, on);
        Retarget(e, a);
    }

    // A fresh crowd on the current mesh with every agent placed where its object stands.
    void NewCrowd(int capacity) {
        crowd.reset();
        if (!mesh) return;
        float maxRadius = settings.agentRadius;
        for (Entry& e : entries) {
            e.crowd = -1;
            if (NavAgent* a = e.agent.Get()) {
                a->m_run.crowdIndex = -1;
                ReadShape(e, *a);
                maxRadius = std::max(maxRadius, e.shape.radius);
            }
        }
        crowd.reset(dtAllocCrowd());
        if (!crowd || !crowd->init(capacity, std::max(0.1f, maxRadius), mesh.get())) {
            crowd.reset();
            Log::Error("navigation: could not make room for " + std::to_string(capacity) + " agents");
            return;
        }
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(kFullAvoid);
        avoid.velBias                   = 0.5f;
        avoid.adaptiveDivs              = 5;
        avoid.adaptiveRings             = 2;
        avoid.adaptiveDepth             = 2;
        crowd->setObstacleAvoidanceParams(kFullAvoid, &avoid);
        avoid.adaptiveRings = 1;
        avoid.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(kLightAvoid, &avoid);
        light = entries.size() > kBigCrowd;
        for (Entry& e : entries) {
            NavAgent* a = e.agent.Get();
            if (!a) continue;
            const Vec3 here = a->Object().Position();
            Place(e, *a, IsFinite(here) ? here : a->m_run.lastPosition);
        }
    }

    // Before the crowd moves: picks up what game code changed since the last frame.
    void Sync(Entry& e, NavAgent& a) {
        SceneObject& object = a.Object();
        const Vec3   here   = object.Position();
        if (!IsFinite(here)) {
            Log::Error("NavAgent on " + object.Path() + ": position " + Text(here) +
                       " is not finite; put back at " + Text(a.m_run.lastPosition));
            object.SetPosition(a.m_run.lastPosition);
        } else if (glm::distance(here, a.m_run.lastPosition) > kMovedEpsilon || e.crowd < 0) {
            Place(e, a, here); // moved by game code: the agent goes along
        }
        dtCrowdAgent* ag = CrowdAgent(e);
        if (!ag) return;
        if (ReadShape(e, a)) {
            const dtCrowdAgentParams params = CrowdParams(e.shape, light);
            crowd->updateAgentParameters(e.crowd, &params);
        }
        if (a.holdPosition != e.hold) {
            e.hold = a.holdPosition;
            if (e.hold) dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
            Retarget(e, a);
        }
        e.prevPos = FromDt(ag->npos);
        e.prevVel = FromDt(ag->vel);
    }

    // The crowd slows agents ever more as they near the end of the path and never quite gets
    // there. Near the end, with the end in straight sight, the agent instead walks straight on
    // to it, braking but never below a share of its speed, and stops exactly on it.
    void Approach(Entry& e, NavAgent& a, float dt) {
        dtCrowdAgent* ag = CrowdAgent(e);
        if (!ag || !a.m_run.hasDestination || e.hold || ag->state != DT_CROWDAGENT_STATE_WALKING ||
            ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
            return;
        }
        const float stop     = e.shape.arrival;
        const float brake    = std::max(0.1f, 2.0f * e.shape.radius); // as far out as the crowd slows
        const Vec3  goal     = FromDt(ag->corridor.getTarget());
        const float distance = Distance2D(e.prevPos, goal);
        // The end is the only corner left, or so close that the crowd dropped it.
        const bool endInSight = (ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END)) ||
                                (ag->ncorners == 0 && distance < kDroppedCorner);
        if (!endInSight || distance > brake + stop) return;

        const float left = distance - stop;
        Vec3        next = e.prevPos, velocity(0.0f);
        if (left > kArrived) {
            const Vec3  dir  = Vec3(goal.x - e.prevPos.x, 0.0f, goal.z - e.prevPos.z) / distance;
            float       v    = e.shape.speed * std::clamp(left / brake, kMinApproach, 1.0f);
            const float was  = std::hypot(e.prevVel.x, e.prevVel.z);
            v                = std::min(v, was + e.shape.acceleration * dt);
            const float step = std::min(left, v * dt);
            next             = left - step <= kArrived ? goal - dir * stop : e.prevPos + dir * step;
            if (left - step > kArrived) velocity = dir * v;
        }
        ag->corridor.movePosition(&next.x, query.get(), &filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
        dtVcopy(ag->vel, &velocity.x);
        dtVcopy(ag->nvel, &velocity.x);
    }

    // Local avoidance can hold an agent in place for good: a path that squeezes between an
    // obstacle and an agent standing still (a customer on its machine) leaves no way through
    // that the avoidance finds. An agent far from its goal that has made no headway for a while
    // slips past the other agents for a moment: it becomes slim and stops avoiding them, so it
    // follows its path; the others barely feel it.
    void Unstick(Entry& e, NavAgent& a, float dt) {
        dtCrowdAgent* ag = CrowdAgent(e);
        if (!ag) return;
        const Vec3 here = FromDt(ag->npos);
        if (e.slipTime > 0.0f) {
            e.slipTime -= dt;
            if (e.slipTime <= 0.0f) {
                const dtCrowdAgentParams params = CrowdParams(e.shape, light);
                crowd->updateAgentParameters(e.crowd, &params);
                e.stuckFrom = here;
                e.stuckTime = 0.0f;
            }
            return;
        }
        const bool walking = a.m_run.hasDestination && !e.hold && ag->state == DT_CROWDAGENT_STATE_WALKING &&
                             ag->targetState == DT_CROWDAGENT_TARGET_VALID;
        const float near = std::max(0.1f, 2.0f * e.shape.radius) + e.shape.arrival;
        if (!walking || Distance2D(here, FromDt(ag->corridor.getTarget())) <= near ||
            Distance2D(here, e.stuckFrom) > kStuckMove) {
            e.stuckFrom = here;
            e.stuckTime = 0.0f;
            return;
        }
        e.stuckTime += dt;
        if (e.stuckTime < kStuckTime) return;
        dtCrowdAgentParams params = CrowdParams(e.shape, light);
        params.radius             = std::min(params.radius, kSlipRadius);
        params.separationWeight   = 0.0f;
        params.updateFlags &=
            static_cast<unsigned char>(~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION));
        crowd->updateAgentParameters(e.crowd, &params);
        e.slipTime = kSlipTime;
    }

    // Stalls are watched, not acted on: an agent that wants to go somewhere more than a unit
    // away yet stays within half a unit of one place. The longest is kept.
    void Watch(Entry& e, NavAgent& a, float dt) {
        const dtCrowdAgent* ag = CrowdAgent(e);
        if (!ag) return;
        const Vec3 here  = FromDt(ag->npos);
        const bool wants = a.m_run.hasDestination && !e.hold && Distance2D(here, a.m_run.target) > kStallFar;
        if (!wants || Distance2D(here, e.stallFrom) > kStallMove) {
            e.stallFrom = here;
            e.stallTime = 0.0f;
            return;
        }
        e.stallTime += dt;
        if (e.stallTime > longest.seconds) longest = {e.stallTime, a.Object().Id(), here};
    }

    // A destination the agent cannot reach (on a floor not joined to its own) leaves the crowd
    // with a path that ends somewhere near it. The agent is sent instead to the point nearest
    // the destination among all the places it can reach.
    void Refine(Entry& e, NavAgent& a) {
        dtCrowdAgent* ag = CrowdAgent(e);
        if (!ag || e.refined || !ag->partial || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
        e.refined             = true;
        const dtPolyRef start = ag->corridor.getFirstPoly();
        reachable.resize(kQueryNodes);
        int count = 0;
        if (!start ||
            dtStatusFailed(query->findPolysAroundCircle(start, ag->npos, 1e6f, &filter, reachable.data(),
                                                        nullptr, nullptr, &count, kQueryNodes))) {
            return;
        }
        // Far beyond the mesh the squared distances Detour compares overflow, so a point that
        // far is first brought within reach of the mesh.
        const Vec3 wanted = glm::clamp(a.m_run.requested, boundsMin - kRefineReach, boundsMax + kRefineReach);
        dtPolyRef  best   = 0;
        Vec3       bestPoint;
        float      bestDistance = INFINITY;
        for (int i = 0; i < count; ++i) {
            float point[3];
            if (dtStatusFailed(
                    query->closestPointOnPoly(reachable[static_cast<size_t>(i)], &wanted.x, point, nullptr)))
                continue;
            const float d = glm::distance(FromDt(point), wanted);
            if (d < bestDistance) {
                bestDistance = d;
                best         = reachable[static_cast<size_t>(i)];
                bestPoint    = FromDt(point);
            }
        }
        if (!best || glm::distance(bestPoint, FromDt(ag->corridor.getTarget())) < 1e-3f) return;
        a.m_run.target = bestPoint;
        crowd->requestMoveTarget(e.crowd, best, &bestPoint.x);
    }

    // After the crowd moved: the object follows its agent.
    void WriteBack(Entry& e, NavAgent& a, float dt) {
        dtCrowdAgent* ag = CrowdAgent(e);
        if (!ag) return;
        const Vec3 position = FromDt(ag->npos);
        const Vec3 velocity = FromDt(ag->vel);
        if (!IsFinite(position) || !IsFinite(velocity)) {
            Log::Error("NavAgent on " + a.Object().Path() +
                       ": the crowd produced no finite position; put back at " + Text(a.m_run.lastPosition));
            a.m_run.velocity = Vec3(0.0f);
            Place(e, a, a.m_run.lastPosition);
            return;
        }
        PutObject(a, position);
        a.m_run.velocity = velocity;
        if (a.m_run.hasDestination && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            a.m_run.target = FromDt(ag->corridor.getTarget());
        }
        TurnToward(a.Object(), velocity, a.turnSpeed, dt);
    }

    // Switches between the full and the light steering as the crowd grows and shrinks.
    void Resize() {
        const bool wanted = light ? entries.size() >= kSmallCrowd : entries.size() > kBigCrowd;
        if (wanted == light) return;
        light = wanted;
        for (Entry& e : entries) {
            if (!CrowdAgent(e) || e.slipTime > 0.0f) continue; // a slipping agent gets its own back later
            const dtCrowdAgentParams params = CrowdParams(e.shape, light);
            crowd->updateAgentParameters(e.crowd, &params);
        }
    }

    // Entries whose agent vanished without leaving (cannot happen through the lifecycle, but a
    // stale slot must never move anything).
    void Purge() {
        std::erase_if(entries, [this](Entry& e) {
            if (e.agent) return false;
            Detach(e, nullptr);
            return true;
        });
    }
};

NavigationWorld::NavigationWorld() : m_impl(std::make_unique<Impl>()) { Watch<NavAgent>(); }

void NavigationWorld::OnComponentActivated(Component& component) {
    if (auto* agent = ComponentCast<NavAgent>(&component)) Register(*agent);
}

void NavigationWorld::OnComponentDeactivated(Component& component) {
    if (auto* agent = ComponentCast<NavAgent>(&component)) Unregister(*agent);
}

NavigationWorld::~NavigationWorld() {
    if (Engine* engine = Host()) engine->RemoveSystem(*this);
    for (Impl::Entry& e : m_impl->entries) {
        if (NavAgent* a = e.agent.Get()) {
            a->m_run.crowdIndex = -1;
            a->m_run.registered = false;
        }
    }
    m_impl->crowd.reset();
    m_impl->query.reset();
    m_impl->mesh.reset();
}

bool NavigationWorld::Build(const NavGeometry& geometry, const NavBuildSettings& settings,
                            std::string_view who) {
    const auto    started = std::chrono::steady_clock::now();
    NavBuildStats stats;
    std::string   error;
    NavMeshPtr    mesh = BakeNavMesh(geometry, settings, stats, error, &m_impl->bake);
    std::unique_ptr<dtNavMeshQuery, QueryFree> query;
    if (mesh) {
        query.reset(dtAllocNavMeshQuery());
        if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes)))
            error = "setting up path queries failed";
    }
    if (!error.empty()) {
        Log::Error("navigation mesh for " + std::string(who) + " not built: " + error +
                   (m_impl->mesh ? "; the previous mesh stays" : "; there is no mesh yet"));
        return false;
    }

    Impl& w = *m_impl;
    w.crowd.reset();
    w.query    = std::move(query);
    w.mesh     = std::move(mesh);
    w.settings = settings;
    w.MeasureBounds();
    int capacity = kMinCrowd;
    while (capacity < static_cast<int>(w.entries.size())) capacity *= 2;
    w.NewCrowd(capacity);
    w.stats = stats;
    w.stats.milliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    return true;
}

void NavigationWorld::Clear() {
    Impl& w = *m_impl;
    for (Impl::Entry& e : w.entries) {
        e.crowd = -1;
        if (NavAgent* a = e.agent.Get()) a->m_run.crowdIndex = -1;
    }
    w.crowd.reset();
    w.query.reset();
    w.mesh.reset();
    w.bake.Clear();
}

bool                    NavigationWorld::HasMesh() const { return m_impl->mesh != nullptr; }
const NavBuildStats&    NavigationWorld::LastBuild() const { return m_impl->stats; }
const NavBuildSettings& NavigationWorld::Settings() const { return m_impl->settings; }
size_t                  NavigationWorld::AgentCount() const { return m_impl->entries.size(); }

bool NavigationWorld::NearestPoint(const Vec3& point, Vec3& out) const {
    dtPolyRef ref = 0;
    return IsFinite(point) && m_impl->Nearest(point, ref, out);
}

bool NavigationWorld::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& out) const {
    out.clear();
    Impl&     w     = *m_impl;
    dtPolyRef start = 0, end = 0;
    Vec3      a{0.0f}, b{0.0f};
    if (!IsFinite(from) || !IsFinite(to) || !w.Nearest(from, start, a) || !w.Nearest(to, end, b))
        return false;
    constexpr int kMaxPolys = 256;
    dtPolyRef     polys[kMaxPolys];
    int           count = 0;
    if (dtStatusFailed(w.query->findPath(start, end, &a.x, &b.x, &w.filter, polys, &count, kMaxPolys)) ||
        count == 0) {
        return false;
    }
    Vec3 reached = b;
    if (polys[count - 1] != end) { // a partial path: it ends as near as it gets
        if (dtStatusFailed(w.query->closestPointOnPoly(polys[count - 1], &b.x, &reached.x, nullptr)))
            return false;
    }
    constexpr int kMaxCorners = 64;
    float         corners[kMaxCorners * 3];
    int           cornerCount = 0;
    if (dtStatusFailed(w.query->findStraightPath(&a.x, &reached.x, polys, count, corners, nullptr, nullptr,
                                                 &cornerCount, kMaxCorners))) {
        return false;
    }
    for (int i = 0; i < cornerCount; ++i) out.push_back(FromDt(corners + 3 * i));
    return !out.empty();
}

void NavigationWorld::OnSceneClosing(Scene&) {
    Clear();
    ResetStalls();
}

const NavStall& NavigationWorld::LongestStall() const { return m_impl->longest; }

void NavigationWorld::ResetStalls() {
    m_impl->longest = {};
    for (Impl::Entry& e : m_impl->entries) e.stallTime = 0.0f;
}

void NavigationWorld::AfterFrame(float delta) {
    Impl& w              = *m_impl;
    w.updateMicroseconds = 0.0f;
    w.Purge();
    if (!w.crowd || !(delta > 0.0f)) return;
    const auto started = std::chrono::steady_clock::now();
    w.Resize();
    for (Impl::Entry& e : w.entries) w.Sync(e, *e.agent);
    w.crowd->update(delta, nullptr);
    for (Impl::Entry& e : w.entries) {
        NavAgent& a = *e.agent;
        w.Approach(e, a, delta);
        w.WriteBack(e, a, delta);
        w.Refine(e, a);
        w.Unstick(e, a, delta);
        w.Watch(e, a, delta);
    }
    w.updateMicroseconds =
        std::chrono::duration<float, std::micro>(std::chrono::steady_clock::now() - started).count();
}

float NavigationWorld::LastUpdateMicroseconds() const { return m_impl->updateMicroseconds; }

void NavigationWorld::Register(NavAgent& agent) {
    Impl& w = *m_impl;
    if (agent.m_run.registered || w.Find(agent)) return;
    agent.m_run.registered   = true;
    agent.m_run.crowdIndex   = -1;
    agent.m_run.lastPosition = agent.Object().Position();
    Impl::Entry entry;
    entry.agent = Ref<NavAgent>(agent);
    w.ReadShape(entry, agent);
    w.entries.push_back(entry);
    if (w.crowd) w.Place(w.entries.back(), agent, agent.m_run.lastPosition);
}

void NavigationWorld::Unregister(NavAgent& agent) {
    Impl& w                = *m_impl;
    agent.m_run.registered = false;
    if (Impl::Entry* e = w.Find(agent)) {
        w.Detach(*e, &agent);
        w.entries.erase(w.entries.begin() + (e - w.entries.data()));
    }
}

void NavigationWorld::RequestTarget(NavAgent& agent) {
    if (Impl::Entry* e = m_impl->Find(agent)) m_impl->Retarget(*e, agent);
}

void NavigationWorld::ApplyVelocity(NavAgent& agent) {
    Impl::Entry* e = m_impl->Find(agent);
    if (dtCrowdAgent* ag = e ? m_impl->CrowdAgent(*e) : nullptr) dtVcopy(ag->vel, &agent.m_run.velocity.x);
}

void NavigationWorld::Teleport(NavAgent& agent, const Vec3& position) {
    Impl&        w = *m_impl;
    Impl::Entry* e = w.Find(agent);
    if (e && w.crowd) {
        w.Place(*e, agent, position);
        if (e->crowd >= 0) return;
    }
    w.PutObject(agent, position);
}

float NavigationWorld::DistanceLeft(const NavAgent& agent) const {
    Impl&               w        = *m_impl;
    const Vec3          position = agent.Object().Position();
    const Impl::Entry*  e        = w.Find(agent);
    const dtCrowdAgent* ag       = e ? w.CrowdAgent(*e) : nullptr;
    if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0) {
        return glm::distance(position, agent.m_run.target);
    }
    float distance = 0.0f;
    Vec3  from     = FromDt(ag->npos);
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vec3 corner = FromDt(&ag->cornerVerts[static_cast<ptrdiff_t>(i) * 3]);
        distance += glm::distance(from, corner);
        from = corner;
    }
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        distance += glm::distance(from, FromDt(ag->corridor.getTarget()));
    }
    return distance;
}

} // namespace gym
