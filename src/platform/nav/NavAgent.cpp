/*
 * Holds what a walking agent has been asked to do and passes changes on to the scene's
 * NavigationWorld. Each setter first refuses non-finite input, then stores the value in the run
 * state, and calls the world only if the agent is registered there. The world receives just the
 * agent and reads the request from that state, so the state has to be written before the call.
 */
#include "platform/nav/NavAgent.h"

#include <cstdio>

#include "platform/log/Log.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/scene/Scene.h"

namespace gym {

namespace {
// Null while the agent is in no scene or the scene gives no navigation system; callers must test
// for it.
NavigationWorld* WorldOf(const Component& agent) {
    const Scene* scene = agent.GetScene();
    return scene ? scene->System<NavigationWorld>() : nullptr;
}
} // namespace

void NavAgent::Describe(FieldVisitor& v) {
    using L = NavAgentLimits;
    v.Field("speed", speed).Min(0.0f).Max(L::kMaxSpeed);
    v.Field("acceleration", acceleration).Min(0.0f).Max(L::kMaxAcceleration);
    v.Field("turnSpeed", turnSpeed);
    v.Field("radius", radius).Min(0.0f).Max(L::kMaxRadius);
    // Unlike the other minimums this one is above zero, so a described height cannot be 0.
    v.Field("height", height).Min(L::kMinHeight).Max(L::kMaxHeight);
    v.Field("arrivalDistance", arrivalDistance).Min(0.0f).Max(L::kMaxArrival);
    v.Field("holdPosition", holdPosition);
}

void NavAgent::OnDestroy() {
    if (NavigationWorld* world = WorldOf(*this)) world->Unregister(*this);
}

void NavAgent::Refuse(const char* what, const Vec3& value) const {
    char text[160];
    // snprintf cuts the message at the buffer's size and still terminates it.
    std::snprintf(text, sizeof text, "%s (%g, %g, %g) is not finite; ignored", what,
                  static_cast<double>(value.x), static_cast<double>(value.y), static_cast<double>(value.z));
    Log::Error("NavAgent on " + Object().Path() + ": " + text);
}

bool NavAgent::SetDestination(const Vec3& target) {
    if (!IsFinite(target)) {
        Refuse("destination", target);
        return false;
    }
    m_run.requested      = target;
    // Until the world moves it onto the mesh, the target is the point as given, and Destination
    // and DistanceLeft work from that.
    m_run.target         = target;
    m_run.hasDestination = true;
    if (NavigationWorld* world = WorldOf(*this); world && m_run.registered) world->RequestTarget(*this);
    return true;
}

void NavAgent::ClearDestination() {
    m_run.hasDestination = false;
    // Clearing goes through the same call as setting; the flag lowered above is what tells the two
    // apart.
    if (NavigationWorld* world = WorldOf(*this); world && m_run.registered) world->RequestTarget(*this);
}

bool NavAgent::SetVelocity(const Vec3& velocity) {
    if (!IsFinite(velocity)) {
        Refuse("velocity", velocity);
        return false;
    }
    m_run.velocity = velocity;
    if (NavigationWorld* world = WorldOf(*this); world && m_run.registered) world->ApplyVelocity(*this);
    return true;
}

float NavAgent::DistanceLeft() const {
    if (!m_run.hasDestination) return 0.0f;
    if (NavigationWorld* world = WorldOf(*this); world && m_run.registered) return world->DistanceLeft(*this);
    // Without a registered agent there is no path to measure, so this is the straight line.
    return glm::distance(Object().Position(), m_run.target);
}

bool NavAgent::Teleport(const Vec3& position) {
    if (!IsFinite(position)) {
        Refuse("teleport position", position);
        return false;
    }
    // Only the motion is dropped; hasDestination and the target stay, so the agent still has
    // somewhere to go.
    m_run.velocity = Vec3(0.0f);
    if (NavigationWorld* world = WorldOf(*this); world && m_run.registered) {
        world->Teleport(*this, position);
    } else {
        // No world places this agent, so the object goes exactly to the given point, without a
        // move onto the mesh.
        Object().SetPosition(position);
    }
    return true;
}

} // namespace gym
