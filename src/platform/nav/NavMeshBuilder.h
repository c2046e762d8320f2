// NavMeshBuilder: builds the scene's navigation mesh on request. Rebuild() gathers every
// active NavFloor and NavObstacle of the scene and replaces the navigation system's mesh at
// once (a few milliseconds); agents keep walking. Its fields are the build parameters.
#pragma once

#include "platform/nav/NavGeometry.h"
#include "platform/scene/Component.h"

namespace gym {

class Scene;

class NavMeshBuilder : public ComponentOf<NavMeshBuilder> {
public:
    static constexpr std::string_view kTypeName = "NavMeshBuilder";

    float cellSize      = 0.15f; ///< horizontal detail of the mesh, units. [0.02, 1]
    float cellHeight    = 0.05f; ///< vertical detail of the mesh, units. [0.01, 1]
    float agentRadius   = 0.35f; ///< clearance kept from floor edges and obstacles, units. [0, 5]
    float agentHeight   = 2.0f;  ///< headroom agents need under obstacles, units. [0.1, 10]
    float agentMaxClimb = 0.3f;  ///< highest step between floors agents walk up, units. [0, 5]
    float agentMaxSlope = 45.0f; ///< steepest walkable floor, degrees. [0, 89]
    bool  buildOnStart  = false; ///< build once when the scene starts, before its first frame

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    // Builds from the scene's active floors and obstacles and makes the mesh current. False,
    // with one error line, when nothing could be built; the previous mesh then stays.
    bool Rebuild();

    NavBuildSettings Settings() const;

private:
    void RebuildOperation() { Rebuild(); }
};

// Every active NavFloor and NavObstacle of the scene, as boxes in world space. Unusable
// declarations are left out, each with an error line naming its object.
void GatherNavGeometry(const Scene& scene, NavGeometry& out);

} // namespace gym
