// Turns navigation geometry into a Detour navigation mesh with Recast: floors are voxelised,
// obstacle footprints are cut out, the walkable area is shrunk by the agent radius and traced
// into convex polygons, in tiles built side by side on a few threads. Internal to the
// navigation folder (NavigationWorld uses it).
#pragma once

#include <memory>
#include <string>

#include "platform/nav/NavGeometry.h"

class dtNavMesh;

namespace gym {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Checks the settings; empty when they are usable, else a message naming the first bad one.
std::string CheckNavSettings(const NavBuildSettings& settings);

// A ready mesh, or none with `error` naming the step that failed and why. `stats` is
// filled on success.
NavMeshPtr BakeNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings, NavBuildStats& stats,
                       std::string& error);

} // namespace gym
