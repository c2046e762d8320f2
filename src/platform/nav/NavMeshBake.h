// Turns navigation geometry into a Detour navigation mesh with Recast: floors are voxelised,
// obstacle footprints are cut out, the walkable area is shrunk by the agent radius and traced
// into convex polygons, in tiles built side by side on a few threads. Internal to the
// navigation folder (NavigationWorld uses it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/nav/NavGeometry.h"

class dtNavMesh;

namespace gym {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Checks the settings; empty when they are usable, else a message naming the first bad one.
std::string CheckNavSettings(const NavBuildSettings& settings);

// What one navigation world keeps from build to build: the worker threads that build tiles side
// by side, and the tiles of the last build with what they were built from. A tile whose inputs
// are all the same as last time (the same cut of the grid, the same settings, the same floors
// and obstacles over it, exactly) is copied instead of built again, so a rebuild after a change
// that leaves the floors' extent alone (a machine bought) builds only the tiles around it. The
// result is the same mesh, byte for byte, as a build from nothing.
class NavBakeCache {
public:
    NavBakeCache();
    ~NavBakeCache();
    NavBakeCache(const NavBakeCache&)            = delete;
    NavBakeCache& operator=(const NavBakeCache&) = delete;

    // Forgets the tiles (the workers stay).
    void Clear();

    struct Impl;
    Impl& Get() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// At most `threads` threads per build (the calling one included); 0 for the cores the process
// may run on (its CPU affinity), at most 8. Tests compare builds on one thread (the web build's
// way) and on several.
void SetNavBakeThreads(int threads);
// The threads a build started now would use.
int NavBakeThreads();

// The mesh's tiles as bytes, in tile order: two meshes are the same when these are.
std::vector<unsigned char> NavMeshBytes(const dtNavMesh& mesh);

// A ready mesh, or none with `error` naming the step that failed and why. `stats` is
// filled on success. With a cache, unchanged tiles of the last build are reused.
NavMeshPtr BakeNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings, NavBuildStats& stats,
                       std::string& error, NavBakeCache* cache = nullptr);

} // namespace gym
