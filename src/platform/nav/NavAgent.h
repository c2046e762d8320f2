// NavAgent: a character that walks the navigation mesh. Give it a destination and the
// navigation system moves it there every frame (after the frame updates), around obstacles and
// other agents; the object's position follows the agent, its height comes from the floor, and
// it turns toward where it walks. Agents keep walking when the mesh is rebuilt.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace gym {

class NavigationWorld;

// The ranges of an agent's body and walk: scene data outside them is refused, values set in
// code are brought into them.
struct NavAgentLimits {
    static constexpr float kMaxSpeed        = 100.0f;
    static constexpr float kMaxAcceleration = 1000.0f;
    static constexpr float kMaxRadius       = 5.0f;
    static constexpr float kMinHeight       = 0.01f;
    static constexpr float kMaxHeight       = 10.0f;
    static constexpr float kMaxArrival      = 100.0f;
};

class NavAgent : public ComponentOf<NavAgent> {
public:
    static constexpr std::string_view kTypeName = "NavAgent";

    float speed           = 3.5f;   ///< top walking speed, units per second. [0, 100]
    float acceleration    = 8.0f;   ///< speeding up and braking, units per second². [0, 1000]
    float turnSpeed       = 720.0f; ///< turning toward the walk, degrees per second; 0: never turns
    float radius          = 0.35f;  ///< body radius other agents keep clear of, units. [0, 5]
    float height          = 2.0f;   ///< body height, units. (0, 10]
    float arrivalDistance = 0.0f;   ///< stops this far short of the destination, units. [0, 100]
    bool  holdPosition    = false;  ///< while set it stands still and keeps its destination

    void Describe(FieldVisitor& v) override;

    // Sends the agent toward `target`; a point off the mesh is replaced by the nearest point on
    // it. A value that is not finite is refused with an error line and the agent keeps what it
    // had (false).
    bool SetDestination(const Vec3& target);
    // Forgets the destination: the agent brakes and stands.
    void ClearDestination();
    bool HasDestination() const { return m_run.hasDestination; }
    // Where the agent is heading: the destination moved onto the mesh (the point it can reach)
    // once it is on a mesh, else the point as it was given.
    const Vec3& Destination() const { return m_run.target; }

    // The agent's current velocity, world units per second. Setting it changes the agent's
    // motion at once (zero: it stands and then sets off again toward its destination, if any).
    const Vec3& Velocity() const { return m_run.velocity; }
    bool        SetVelocity(const Vec3& velocity);

    // Length of the path still to walk to the destination (0 without one). While the path is
    // still being worked out, the straight-line distance.
    float DistanceLeft() const;

    // Moves the agent (and its object) to `position` at once, onto the nearest point of the
    // mesh, keeping its destination. Refused with an error line when not finite.
    bool Teleport(const Vec3& position);

    // True while the agent stands on the current navigation mesh.
    bool IsOnMesh() const { return m_run.crowdIndex >= 0; }

    void OnDestroy() override;

private:
    friend class NavigationWorld;

    void Refuse(const char* what, const Vec3& value) const;

    // Run-time state, kept by the navigation system. A copy (a template instance) starts afresh.
    struct RunState {
        Vec3 requested{0.0f}; // the destination as it was given
        Vec3 target{0.0f};    // the destination on the mesh
        Vec3 velocity{0.0f};
        Vec3 lastPosition{0.0f}; // where the system last put the object
        int  crowdIndex     = -1;
        bool hasDestination = false;
        bool registered     = false;

        RunState() = default;
        RunState(const RunState&) {}
        RunState& operator=(const RunState&) { return *this; }
    };
    RunState m_run;
};

} // namespace gym
