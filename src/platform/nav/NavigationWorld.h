// NavigationWorld: the navigation service of one engine. It holds the current navigation mesh,
// the queries on it and the crowd that moves every active NavAgent after the frame updates
// (with local avoidance between agents). A rebuild replaces the mesh at once; agents keep their
// places and destinations on the new one. Install it with engine.AddSystem(world).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/nav/NavGeometry.h"

namespace gym {

class NavAgent;

// The longest stall of an agent: how long it wanted to go somewhere more than a unit away yet
// stayed within half a unit of one place; which agent's object, and where.
struct NavStall {
    float    seconds  = 0.0f;
    uint32_t objectId = 0;
    Vec3     where{0.0f};
};

class NavigationWorld : public EngineSystem {
public:
    NavigationWorld();
    ~NavigationWorld() override; // leaves the current engine's systems
    NavigationWorld(const NavigationWorld&)            = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // Builds a mesh from the geometry and makes it current; every agent is placed on it again
    // and walks on toward its destination. On failure one error line names `who` and the
    // reason, and the current mesh stays (false).
    bool Build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string_view who);
    // Drops the mesh; agents stand still until the next build.
    void Clear();

    bool                    HasMesh() const;
    const NavBuildStats&    LastBuild() const;
    const NavBuildSettings& Settings() const;   ///< of the current mesh
    size_t                  AgentCount() const; ///< registered (active) agents
    // How long the last frame's agent step took (crowd update and write-back), microseconds;
    // 0 after a frame without one.
    float LastUpdateMicroseconds() const;

    // The point of the mesh nearest to `point`; false when there is no mesh.
    bool NearestPoint(const Vec3& point, Vec3& out) const;
    // The corners of a walkable path from the mesh point nearest `from` to the one nearest `to`,
    // ending at that point (a player's route planner; agents plan their own). Empty and false
    // when there is no mesh or no path; `out` is reused, so a caller that keeps it allocates
    // nothing once it has grown.
    bool FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& out) const;

    // The longest stall of any agent since the last reset (a scene closing resets it). Only
    // watched here: end-to-end runs report it.
    const NavStall& LongestStall() const;
    void            ResetStalls();

    void OnSceneClosing(Scene& scene) override;
    // Agents of the engine's scene enrol as they become active and leave as they stop.
    void OnComponentActivated(Component& component) override;
    void OnComponentDeactivated(Component& component) override;
    void AfterFrame(float delta) override;

private:
    friend class NavAgent;
    void  Register(NavAgent& agent);
    void  Unregister(NavAgent& agent);
    void  RequestTarget(NavAgent& agent);
    void  ApplyVelocity(NavAgent& agent);
    void  Teleport(NavAgent& agent, const Vec3& position);
    float DistanceLeft(const NavAgent& agent) const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gym
