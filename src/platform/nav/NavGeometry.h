// Navigation geometry: the walkable floors and carving obstacles of a scene as boxes in world
// space, and the parameters a navigation mesh is built with. Plain data, gathered from the
// scene by NavMeshBuilder and turned into a mesh by NavigationWorld.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace gym {

// A box given as the transform of the unit cube [-0.5, 0.5]^3 into world space.
struct NavBox {
    Mat4        toWorld{1.0f};
    std::string source; ///< path of the scene object that declared it, for messages
};

struct NavGeometry {
    std::vector<NavBox> floors;    ///< walkable on their upward-facing top
    std::vector<NavBox> obstacles; ///< carve the floor under and around them
};

struct NavBuildSettings {
    float cellSize      = 0.15f; ///< horizontal voxel size, units. [0.02, 1]
    float cellHeight    = 0.05f; ///< vertical voxel size, units. [0.01, 1]
    float agentRadius   = 0.35f; ///< clearance kept from edges and obstacles, units. [0, 5]
    float agentHeight   = 2.0f;  ///< headroom an agent needs, units. [0.1, 10]
    float agentMaxClimb = 0.3f;  ///< highest step between floors an agent walks up, units. [0, 5]
    float agentMaxSlope = 45.0f; ///< steepest walkable surface, degrees. [0, 89]
};

// Figures of the last successful build.
struct NavBuildStats {
    int   gridWidth    = 0; ///< cells along x
    int   gridDepth    = 0; ///< cells along z
    int   polygons     = 0;
    int   floors       = 0;
    int   obstacles    = 0;
    int   tilesBuilt   = 0;    ///< tiles voxelised and traced in this build
    int   tilesReused  = 0;    ///< tiles copied unchanged from the build before
    float milliseconds = 0.0f; ///< geometry to ready queries
};

} // namespace gym
