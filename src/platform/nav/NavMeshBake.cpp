#include "platform/nav/NavMeshBake.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

namespace gym {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

using Mat3    = glm::mat3;
using Corners = std::array<Vec3, 8>;

constexpr int                  kMinTileCells = 48;   // shortest tile edge in cells (each tile adds a border)
constexpr int                  kMaxTileCells = 512;  // longest tile edge in cells
constexpr int                  kMaxGridCells = 4096; // grid edge limit in cells
constexpr int                  kPlanTiles  = 8; // tiles a grid is cut into, about (the same on every machine)
[[maybe_unused]] constexpr int kMaxThreads = 8; // tiles are built side by side on this many threads at most
// Polygon flag every walkable polygon carries (the default query filter needs one set bit).
constexpr unsigned short kWalkableFlag = 1;

// Keeps Recast's last error message so a failure can say why.
class BakeContext : public rcContext {
public:
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(0, len)));
    }
};

template <class T, void (*Free)(T*)>
struct RecastFree {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RecastFree<rcHeightfield, rcFreeHeightField>>;
using CompactPtr =
    std::unique_ptr<rcCompactHeightfield, RecastFree<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSetPtr = std::unique_ptr<rcContourSet, RecastFree<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr   = std::unique_ptr<rcPolyMesh, RecastFree<rcPolyMesh, rcFreePolyMesh>>;

// A box prepared once for every tile: corners, world bounds and, for floors, the flat top.
struct PreparedBox {
    const NavBox* box = nullptr;
    Corners       corners;
    Vec3          lo{INFINITY}, hi{-INFINITY};
    bool          levelTop = false; // top face horizontal: its height is exact for the mesh
    float         topY     = 0.0f;
    Vec2          top[4]; // top face corners (x, z), in order around the face
};

// Corner k of the unit cube has x, y, z set by bits 0, 1, 2.
PreparedBox Prepare(const NavBox& box) {
    PreparedBox p;
    p.box = &box;
    for (int k = 0; k < 8; ++k) {
        const Vec4 local((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f, 1.0f);
        p.corners[k] = Vec3(box.toWorld * local);
        p.lo         = glm::min(p.lo, p.corners[k]);
        p.hi         = glm::max(p.hi, p.corners[k]);
    }
    // The face of local +y or -y that ends up on top.
    const bool plusY = p.corners[2].y + p.corners[3].y + p.corners[6].y + p.corners[7].y >=
                       p.corners[0].y + p.corners[1].y + p.corners[4].y + p.corners[5].y;
    const int face[4] = {plusY ? 2 : 0, plusY ? 3 : 1, plusY ? 7 : 5, plusY ? 6 : 4};
    float     ylo = INFINITY, yhi = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        const Vec3& v = p.corners[face[i]];
        p.top[i]      = Vec2(v.x, v.z);
        ylo           = std::min(ylo, v.y);
        yhi           = std::max(yhi, v.y);
    }
    p.levelTop = yhi - ylo < 1e-4f;
    p.topY     = yhi;
    return p;
}

bool Finite(const PreparedBox& p) {
    return std::all_of(p.corners.begin(), p.corners.end(), [](const Vec3& v) { return IsFinite(v); });
}

bool Overlaps(const PreparedBox& p, const float* bmin, const float* bmax) {
    return p.lo.x <= bmax[0] && p.hi.x >= bmin[0] && p.lo.z <= bmax[2] && p.hi.z >= bmin[2];
}

// Voxelises a floor box column by column: the vertical line through each cell centre is
// clipped against the box in its own frame (so any rotation works), and the piece inside
// becomes a solid span, walkable on top when the face it leaves through is flat enough.
void RasterizeFloor(rcContext& ctx, const PreparedBox& p, float minUpNormal, rcHeightfield& hf,
                    int mergeThr) {
    const Mat4 toLocal = glm::inverse(p.box->toWorld);
    const Vec3 dir     = Vec3(toLocal * Vec4(0.0f, 1.0f, 0.0f, 0.0f)); // local change per world y
    const Vec3 stepX   = Vec3(toLocal * Vec4(hf.cs, 0.0f, 0.0f, 0.0f));
    const Vec3 stepZ   = Vec3(toLocal * Vec4(0.0f, 0.0f, hf.cs, 0.0f));
    const Mat3 normals = glm::transpose(Mat3(toLocal)); // local to world normals

    // The walkability of each face the column can leave through, decided once.
    unsigned char exitArea[3][2];
    for (int a = 0; a < 3; ++a) {
        for (int side = 0; side < 2; ++side) {
            Vec3 n(0.0f);
            n[a] = side ? 1.0f : -1.0f;
            exitArea[a][side] =
                glm::normalize(normals * n).y >= minUpNormal ? RC_WALKABLE_AREA : RC_NULL_AREA;
        }
    }
    const float ics = 1.0f / hf.cs, ich = 1.0f / hf.ch;
    const int   x0 = std::max(0, static_cast<int>(std::floor((p.lo.x - hf.bmin[0]) * ics)));
    const int   z0 = std::max(0, static_cast<int>(std::floor((p.lo.z - hf.bmin[2]) * ics)));
    const int   x1 = std::min(hf.width - 1, static_cast<int>(std::floor((p.hi.x - hf.bmin[0]) * ics)));
    const int   z1 = std::min(hf.height - 1, static_cast<int>(std::floor((p.hi.z - hf.bmin[2]) * ics)));
    const Vec3  first(hf.bmin[0] + (static_cast<float>(x0) + 0.5f) * hf.cs, 0.0f,
                      hf.bmin[2] + (static_cast<float>(z0) + 0.5f) * hf.cs);
    const Vec3  origin0 = Vec3(toLocal * Vec4(first, 1.0f)); // local point of the first column at y = 0

    // The piece of the column through `origin` inside the box, as a span; false when it misses.
    auto clip = [&](const Vec3& origin, int& smin, int& smax, unsigned char& area) {
        float tMin = -INFINITY, tMax = INFINITY;
        int   exitAxis = -1, exitSide = 0;
        bool  inside = true;
        for (int a = 0; a < 3 && inside; ++a) {
            if (std::abs(dir[a]) < 1e-8f) {
                inside = std::abs(origin[a]) <= 0.5f;
                continue;
            }
            float t0 = (-0.5f - origin[a]) / dir[a], t1 = (0.5f - origin[a]) / dir[a];
            int   side = 1;
            if (t0 > t1) {
                std::swap(t0, t1);
                side = 0;
            }
            tMin = std::max(tMin, t0);
            if (t1 < tMax) {
                tMax     = t1;
                exitAxis = a;
                exitSide = side;
            }
            inside = tMin <= tMax;
        }
        if (!inside || exitAxis < 0) return false;
        smin = std::clamp(static_cast<int>(std::floor((tMin - hf.bmin[1]) * ich)), 0, RC_SPAN_MAX_HEIGHT - 1);
        smax =
            std::clamp(static_cast<int>(std::ceil((tMax - hf.bmin[1]) * ich)), smin + 1, RC_SPAN_MAX_HEIGHT);
        area = exitArea[exitAxis][exitSide];
        return true;
    };

    // A box standing upright (turned about y at most, as floors are) cuts every column inside
    // its footprint the same way: its local height along a column never changes, so the span is
    // clipped once and each column only asks whether it lies within the footprint, the same
    // test the full clip makes for the two level axes.
    const bool upright = std::abs(dir[0]) < 1e-8f && std::abs(dir[2]) < 1e-8f && std::abs(dir[1]) >= 1e-8f &&
                         stepX.y == 0.0f && stepZ.y == 0.0f;
    int           smin = 0, smax = 0;
    unsigned char area = RC_NULL_AREA;
    if (upright) {
        Vec3 middle = origin0;
        middle.x = middle.z = 0.0f; // inside the footprint: only the height is clipped
        if (!clip(middle, smin, smax, area)) return;
    }
    for (int z = z0; z <= z1; ++z) {
        Vec3 origin = origin0 + stepZ * static_cast<float>(z - z0);
        for (int x = x0; x <= x1; ++x, origin += stepX) {
            if (upright) {
                if (!(std::abs(origin.x) <= 0.5f && std::abs(origin.z) <= 0.5f)) continue;
            } else if (!clip(origin, smin, smax, area)) {
                continue;
            }
            rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                      area, mergeThr);
        }
    }
}

// Convex hull of the points, counter-clockwise (monotone chain).
std::vector<Vec2> ConvexHull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(),
              [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return p;
    auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> hull(2 * p.size());
    size_t            k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) --k;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0.0f) --k;
        hull[k++] = p[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// An obstacle's footprint grown by half a cell, so that every cell it touches is cut out (thin
// walls included), as a polygon for rcMarkConvexPolyArea.
std::vector<float> Footprint(const PreparedBox& p, float cellSize) {
    const float       half = cellSize * 0.5f;
    std::vector<Vec2> points;
    for (const Vec3& v : p.corners) {
        for (const Vec2 d : {Vec2(-half, -half), Vec2(half, -half), Vec2(-half, half), Vec2(half, half)}) {
            points.push_back(Vec2(v.x, v.z) + d);
        }
    }
    std::vector<float> verts;
    for (const Vec2& h : ConvexHull(std::move(points))) verts.insert(verts.end(), {h.x, 0.0f, h.y});
    return verts;
}

bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

std::string Failed(const char* step, const BakeContext& ctx) {
    std::string e = std::string(step) + " failed";
    if (!ctx.lastError.empty()) e += " (" + ctx.lastError + ")";
    return e;
}

struct PreparedGeometry {
    std::vector<PreparedBox>        floors;
    std::vector<PreparedBox>        obstacles;
    std::vector<std::vector<float>> footprints; // per obstacle
};

// How the grid is cut into tiles: about kPlanTiles of them, so that a build takes one round on
// most machines. The plan does not depend on the machine, so neither does the mesh.
struct TilePlan {
    int cellsX = 0, cellsZ = 0; // tile size in cells
    int countX = 0, countZ = 0;
};

std::atomic<int> g_threadLimit{0}; // SetNavBakeThreads

// The cores this process may run on: its CPU affinity where the system keeps one (a game
// pinned to 2 cores of 15 builds on 2 threads, not 8), else the machine's count.
[[maybe_unused]] unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// The threads a build uses, the calling one included. The browser gives the game no threads:
// there every tile is built on the calling thread, one after another, to the same bytes.
int Threads() {
#ifdef __EMSCRIPTEN__
    return 1;
#else
    const int limit = g_threadLimit.load(std::memory_order_relaxed);
    if (limit > 0) return std::min(limit, kMaxThreads);
    return static_cast<int>(std::clamp(UsableCores(), 1u, unsigned(kMaxThreads)));
#endif
}

TilePlan PlanTiles(int gridW, int gridD, int tiles) {
    const float side =
        std::sqrt(static_cast<float>(gridW) * static_cast<float>(gridD) / static_cast<float>(tiles));
    TilePlan plan;
    plan.countZ = std::max(1, static_cast<int>(std::lround(static_cast<float>(gridD) / side)));
    plan.countX = std::max(1, tiles / plan.countZ);
    plan.cellsX = std::clamp((gridW + plan.countX - 1) / plan.countX, kMinTileCells, kMaxTileCells);
    plan.cellsZ = std::clamp((gridD + plan.countZ - 1) / plan.countZ, kMinTileCells, kMaxTileCells);
    plan.countX = (gridW + plan.cellsX - 1) / plan.cellsX;
    plan.countZ = (gridD + plan.cellsZ - 1) / plan.cellsZ;
    return plan;
}

struct TileResult {
    int            x = 0, z = 0;
    unsigned char* data  = nullptr; // Detour tile data, owned until added to the mesh
    int            size  = 0;
    int            polys = 0;
    std::string    error;
};

// The grid of tile (x, z): its own cells plus a border wide enough for erosion and clean seams.
void TileConfig(rcConfig& cfg, const float* meshMin, const TilePlan& plan, int x, int z) {
    const float sizeX  = static_cast<float>(plan.cellsX) * cfg.cs;
    const float sizeZ  = static_cast<float>(plan.cellsZ) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0]        = meshMin[0] + static_cast<float>(x) * sizeX - border;
    cfg.bmin[2]        = meshMin[2] + static_cast<float>(z) * sizeZ - border;
    cfg.bmax[0]        = cfg.bmin[0] + sizeX + 2.0f * border;
    cfg.bmax[2]        = cfg.bmin[2] + sizeZ + 2.0f * border;
    cfg.width          = plan.cellsX + cfg.borderSize * 2;
    cfg.height         = plan.cellsZ + cfg.borderSize * 2;
}

// Everything a tile's build reads from the scene, in the order it reads it: the transform of
// each floor and obstacle over the tile's grid. Two tiles with the same inputs, the same cut
// and the same settings come out the same.
void TileInputs(const PreparedGeometry& scene, const rcConfig& cfg, std::vector<float>& out) {
    out.clear();
    auto add = [&out](const PreparedBox& p) {
        const float* m = &p.box->toWorld[0][0];
        out.insert(out.end(), m, m + 16);
    };
    for (const PreparedBox& floor : scene.floors) {
        if (Overlaps(floor, cfg.bmin, cfg.bmax)) add(floor);
    }
    out.push_back(INFINITY); // floors end here
    for (size_t i = 0; i < scene.obstacles.size(); ++i) {
        if (Overlaps(scene.obstacles[i], cfg.bmin, cfg.bmax) && scene.footprints[i].size() >= 9)
            add(scene.obstacles[i]);
    }
}

// Builds one tile on the grid that TileConfig gives it.
void BuildTile(const PreparedGeometry& scene, const NavBuildSettings& s, rcConfig cfg, const float* meshMin,
               const TilePlan& plan, TileResult& out) {
    TileConfig(cfg, meshMin, plan, out.x, out.z);

    BakeContext    ctx;
    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        out.error = Failed("creating the height field", ctx);
        return;
    }
    const float minUpNormal = std::cos(glm::radians(cfg.walkableSlopeAngle));
    bool        any         = false;
    for (const PreparedBox& floor : scene.floors) {
        if (!Overlaps(floor, cfg.bmin, cfg.bmax)) continue;
        RasterizeFloor(ctx, floor, minUpNormal, *solid, cfg.walkableClimb);
        any = true;
    }
    if (!any) return;
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactPtr open(rcAllocCompactHeightfield());
    if (!open || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *open)) {
        out.error = Failed("building the open space", ctx);
        return;
    }
    solid.reset();
    // Cut out obstacles for surfaces from one agent height below their bottom (no headroom)
    // up to their top.
    for (size_t i = 0; i < scene.obstacles.size(); ++i) {
        const PreparedBox&        o  = scene.obstacles[i];
        const std::vector<float>& fp = scene.footprints[i];
        if (!Overlaps(o, cfg.bmin, cfg.bmax) || fp.size() < 9) continue;
        rcMarkConvexPolyArea(&ctx, fp.data(), static_cast<int>(fp.size() / 3), o.lo.y - s.agentHeight, o.hi.y,
                             RC_NULL_AREA, *open);
    }
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *open)) {
        out.error = Failed("keeping the agent radius clear", ctx);
        return;
    }
    if (!rcBuildRegionsMonotone(&ctx, *open, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        out.error = Failed("partitioning the walkable area", ctx);
        return;
    }
    ContourSetPtr contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *open, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        out.error = Failed("tracing the outlines", ctx);
        return;
    }
    if (contours->nconts == 0) return;
    PolyMeshPtr polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) {
        out.error = Failed("building the polygons", ctx);
        return;
    }
    if (polys->npolys == 0) return;
    for (int i = 0; i < polys->npolys; ++i) {
        polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }

    // No height detail: floors are planes, so the polygon corners carry the surface.
    dtNavMeshCreateParams params{};
    params.verts          = polys->verts;
    params.vertCount      = polys->nverts;
    params.polys          = polys->polys;
    params.polyAreas      = polys->areas;
    params.polyFlags      = polys->flags;
    params.polyCount      = polys->npolys;
    params.nvp            = polys->nvp;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb  = s.agentMaxClimb;
    params.tileX          = out.x;
    params.tileY          = out.z;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs          = cfg.cs;
    params.ch          = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        out.error = "packing the navigation data failed (" + std::to_string(polys->nverts) + " vertices, " +
                    std::to_string(polys->npolys) + " polygons in one tile)";
        return;
    }
    out.polys = polys->npolys;
}

} // namespace

// Worker threads kept from build to build, and the tiles of the last build.
struct NavBakeCache::Impl {
    // Runs `work` on the workers and the calling thread at once; returns when all are done.
    void Run(size_t helpersWanted, const std::function<void()>& work) {
        std::unique_lock lock(mutex);
        while (workers.size() < helpersWanted) {
            try {
                workers.emplace_back([this] { Serve(); });
            } catch (...) {
                break; // no thread to spare: fewer hands
            }
        }
        job     = &work;
        waiting = std::min(helpersWanted, workers.size());
        pending = waiting;
        ++generation;
        lock.unlock();
        wake.notify_all();
        work();
        lock.lock();
        done.wait(lock, [this] { return pending == 0; });
        job = nullptr;
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }

    // Plan and settings of the tiles kept, and per tile what it was built from and its data.
    struct Tile {
        bool                       known = false;
        std::vector<float>         inputs;
        std::vector<unsigned char> data; // Detour tile data as built, before the mesh links it
        int                        polys = 0;
    };
    bool              valid = false;
    NavBuildSettings  settings;
    float             meshMin[3] = {};
    int               cellsX = 0, cellsZ = 0, countX = 0, countZ = 0;
    std::vector<Tile> tiles;

private:
    void Serve() {
        uint64_t         seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || (generation != seen && waiting > 0); });
            if (stop) return;
            seen = generation;
            --waiting;
            const std::function<void()>* work = job;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--pending == 0) done.notify_one();
        }
    }

    std::mutex                   mutex;
    std::condition_variable      wake, done;
    std::vector<std::thread>     workers;
    const std::function<void()>* job        = nullptr;
    uint64_t                     generation = 0;
    size_t                       waiting    = 0; // helpers still to pick up the current job
    size_t                       pending    = 0; // helpers that have not finished it
    bool                         stop       = false;
};

NavBakeCache::NavBakeCache() : m_impl(std::make_unique<Impl>()) {}
NavBakeCache::~NavBakeCache() = default;
void NavBakeCache::Clear() {
    m_impl->valid = false;
    m_impl->tiles.clear();
}

void SetNavBakeThreads(int threads) { g_threadLimit.store(std::max(threads, 0), std::memory_order_relaxed); }
int  NavBakeThreads() { return Threads(); }

namespace {

// Builds the listed tiles, spread over a few threads (the calling thread takes part): on the
// cache's workers when there is one, else on threads of this build's own.
void BuildTiles(const PreparedGeometry& scene, const NavBuildSettings& s, const rcConfig& cfg,
                const float* meshMin, const TilePlan& plan, std::vector<TileResult>& tiles,
                const std::vector<size_t>& todo, NavBakeCache* cache) {
    std::atomic<size_t>         next{0};
    const std::function<void()> work = [&] {
        for (size_t i = next++; i < todo.size(); i = next++)
            BuildTile(scene, s, cfg, meshMin, plan, tiles[todo[i]]);
    };
    const size_t helpers = std::min(todo.size(), static_cast<size_t>(Threads())) - (todo.empty() ? 0 : 1);
    if (helpers == 0) {
        work();
        return;
    }
    if (cache) {
        cache->Get().Run(helpers, work);
        return;
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (...) {
            break; // no thread to spare: the calling thread does the rest
        }
    }
    work();
    for (std::thread& t : threads) t.join();
}

bool SameSettings(const NavBuildSettings& a, const NavBuildSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Recast keeps heights in steps of the cell height; a level floor's top is known exactly, so
// every corner lying on one is put back on it.
void SnapToFloors(const dtNavMesh& mesh, const PreparedGeometry& scene, const rcConfig& cfg) {
    auto inside = [](const Vec2(&q)[4], const Vec2& p, float slack) {
        float sign = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const Vec2  a = q[i], b = q[(i + 1) % 4];
            const Vec2  e   = b - a;
            const float len = glm::length(e);
            if (len < 1e-6f) continue;
            const float c = (e.x * (p.y - a.y) - e.y * (p.x - a.x)) / len; // signed distance
            if (sign == 0.0f) sign = c >= 0.0f ? 1.0f : -1.0f;
            if (c * sign < -slack) return false;
        }
        return true;
    };
    const float below = 2.0f * cfg.ch, above = 0.5f * cfg.ch;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        for (int v = 0; v < tile->header->vertCount; ++v) {
            float*     p = &tile->verts[static_cast<ptrdiff_t>(v) * 3];
            const Vec2 xz(p[0], p[2]);
            float      best = INFINITY;
            for (const PreparedBox& f : scene.floors) {
                const float d = p[1] - f.topY;
                if (!f.levelTop || d > below || d < -above || std::abs(d) >= std::abs(best)) continue;
                if (inside(f.top, xz, cfg.cs)) best = d;
            }
            if (std::isfinite(best)) p[1] -= best;
        }
    }
}

int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

int Log2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

} // namespace

std::vector<unsigned char> NavMeshBytes(const dtNavMesh& mesh) {
    std::vector<unsigned char> bytes;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (tile && tile->header) bytes.insert(bytes.end(), tile->data, tile->data + tile->dataSize);
    }
    return bytes;
}

std::string CheckNavSettings(const NavBuildSettings& s) {
    struct Limit {
        const char* name;
        float       value, lo, hi;
    };
    const Limit limits[] = {
        {"cellSize", s.cellSize, 0.02f, 1.0f},          {"cellHeight", s.cellHeight, 0.01f, 1.0f},
        {"agentRadius", s.agentRadius, 0.0f, 5.0f},     {"agentHeight", s.agentHeight, 0.1f, 10.0f},
        {"agentMaxClimb", s.agentMaxClimb, 0.0f, 5.0f}, {"agentMaxSlope", s.agentMaxSlope, 0.0f, 89.0f},
    };
    for (const Limit& l : limits) {
        if (!InRange(l.value, l.lo, l.hi)) {
            return std::string(l.name) + " must lie in [" + std::to_string(l.lo) + ", " +
                   std::to_string(l.hi) + "], got " + std::to_string(l.value);
        }
    }
    if (s.agentRadius / s.cellSize > 200.0f) return "agentRadius is too many cells wide for this cellSize";
    return {};
}

NavMeshPtr BakeNavMesh(const NavGeometry& geometry, const NavBuildSettings& s, NavBuildStats& stats,
                       std::string& error, NavBakeCache* cache) {
    const auto started = std::chrono::steady_clock::now();
    if (error = CheckNavSettings(s); !error.empty()) return nullptr;
    if (geometry.floors.empty()) {
        error = "there is no floor to walk on";
        return nullptr;
    }

    PreparedGeometry scene;
    Vec3             lo(INFINITY), hi(-INFINITY);
    for (const NavBox& floor : geometry.floors) {
        scene.floors.push_back(Prepare(floor));
        if (!Finite(scene.floors.back())) {
            error = "the floor of " + floor.source + " is not a finite box";
            return nullptr;
        }
        lo = glm::min(lo, scene.floors.back().lo);
        hi = glm::max(hi, scene.floors.back().hi);
    }
    for (const NavBox& obstacle : geometry.obstacles) {
        scene.obstacles.push_back(Prepare(obstacle));
        if (!Finite(scene.obstacles.back())) {
            error = "the obstacle of " + obstacle.source + " is not a finite box";
            return nullptr;
        }
        scene.footprints.push_back(Footprint(scene.obstacles.back(), s.cellSize));
    }

    rcConfig cfg{};
    cfg.cs                     = s.cellSize;
    cfg.ch                     = s.cellHeight;
    cfg.walkableSlopeAngle     = s.agentMaxSlope;
    cfg.walkableHeight         = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb          = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius         = static_cast<int>(std::ceil(s.agentRadius / s.cellSize - 1e-4f));
    cfg.maxEdgeLen             = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea          = 16;
    cfg.mergeRegionArea        = 400;
    cfg.maxVertsPerPoly        = DT_VERTS_PER_POLYGON;
    cfg.borderSize             = cfg.walkableRadius + 3;
    const float meshMin[3]     = {lo.x - s.cellSize, lo.y - s.cellHeight, lo.z - s.cellSize};
    const float meshMax[3]     = {hi.x + s.cellSize, hi.y + s.agentHeight + s.cellHeight, hi.z + s.cellSize};
    rcVcopy(cfg.bmin, meshMin);
    rcVcopy(cfg.bmax, meshMax);
    // Counted in double before any int holds it: a floor 1e9 wide is 1e10 cells.
    const double cellsW = std::ceil((static_cast<double>(meshMax[0]) - meshMin[0]) / cfg.cs);
    const double cellsD = std::ceil((static_cast<double>(meshMax[2]) - meshMin[2]) / cfg.cs);
    if (!(cellsW <= kMaxGridCells && cellsD <= kMaxGridCells)) {
        const auto whole = [](double v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", v);
            return std::string(text);
        };
        error = "the floors span " + whole(cellsW) + " by " + whole(cellsD) + " cells, more than " +
                std::to_string(kMaxGridCells) + " a side (raise cellSize)";
        return nullptr;
    }
    int gridW = 0, gridD = 0;
    rcCalcGridSize(meshMin, meshMax, cfg.cs, &gridW, &gridD);
    if ((meshMax[1] - meshMin[1]) / cfg.ch >= static_cast<float>(RC_SPAN_MAX_HEIGHT)) {
        error = "the floors span too great a height for cellHeight " + std::to_string(cfg.ch);
        return nullptr;
    }

    const TilePlan          plan = PlanTiles(gridW, gridD, kPlanTiles);
    std::vector<TileResult> tiles(static_cast<size_t>(plan.countX * plan.countZ));
    for (int z = 0; z < plan.countZ; ++z) {
        for (int x = 0; x < plan.countX; ++x) {
            const size_t index =
                static_cast<size_t>(z) * static_cast<size_t>(plan.countX) + static_cast<size_t>(x);
            tiles[index].x = x;
            tiles[index].z = z;
        }
    }
    // Tiles whose inputs are those of the last build's tile at the same place are copied.
    NavBakeCache::Impl* kept    = cache ? &cache->Get() : nullptr;
    const bool          sameCut = kept && kept->valid && SameSettings(kept->settings, s) &&
                         kept->cellsX == plan.cellsX && kept->cellsZ == plan.cellsZ &&
                         kept->countX == plan.countX && kept->countZ == plan.countZ &&
                         std::memcmp(kept->meshMin, meshMin, sizeof meshMin) == 0;
    std::vector<std::vector<float>> inputs(kept ? tiles.size() : 0);
    std::vector<size_t>             todo;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (kept) {
            rcConfig tileCfg = cfg;
            TileConfig(tileCfg, meshMin, plan, tiles[i].x, tiles[i].z);
            TileInputs(scene, tileCfg, inputs[i]);
            const NavBakeCache::Impl::Tile* old =
                sameCut && i < kept->tiles.size() ? &kept->tiles[i] : nullptr;
            if (old && old->known && old->inputs == inputs[i]) {
                if (!old->data.empty()) {
                    tiles[i].data = static_cast<unsigned char*>(dtAlloc(old->data.size(), DT_ALLOC_PERM));
                    if (!tiles[i].data) {
                        todo.push_back(i);
                        continue;
                    }
                    std::memcpy(tiles[i].data, old->data.data(), old->data.size());
                    tiles[i].size  = static_cast<int>(old->data.size());
                    tiles[i].polys = old->polys;
                }
                continue;
            }
        }
        todo.push_back(i);
    }
    BuildTiles(scene, s, cfg, meshMin, plan, tiles, todo, cache);
    stats.tilesBuilt  = static_cast<int>(todo.size());
    stats.tilesReused = static_cast<int>(tiles.size() - todo.size());

    auto freeAll = [&tiles] {
        for (TileResult& t : tiles) {
            dtFree(t.data);
            t.data = nullptr;
        }
    };
    int polygons = 0, maxPolys = 1;
    for (const TileResult& t : tiles) {
        if (!t.error.empty()) {
            error = t.error;
            freeAll();
            return nullptr;
        }
        polygons += t.polys;
        maxPolys = std::max(maxPolys, t.polys);
    }
    if (polygons == 0) {
        freeAll();
        error = "no walkable area is left (obstacles or the agent radius cover every floor)";
        return nullptr;
    }

    if (kept) {
        kept->valid    = true;
        kept->settings = s;
        std::memcpy(kept->meshMin, meshMin, sizeof meshMin);
        kept->cellsX = plan.cellsX;
        kept->cellsZ = plan.cellsZ;
        kept->countX = plan.countX;
        kept->countZ = plan.countZ;
        kept->tiles.resize(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            NavBakeCache::Impl::Tile& t = kept->tiles[i];
            t.known                     = true;
            t.inputs                    = std::move(inputs[i]);
            t.polys                     = tiles[i].polys;
            t.data.assign(tiles[i].data, tiles[i].data + (tiles[i].data ? tiles[i].size : 0));
        }
    }

    // Polygon references are 32 bits: tile and polygon indices share 22 of them.
    const int tileBits = Log2(NextPow2(plan.countX * plan.countZ));
    const int polyBits = Log2(NextPow2(maxPolys));
    if (tileBits + polyBits > 22) {
        freeAll();
        error = "the mesh has too many polygons (" + std::to_string(polygons) + "); raise cellSize";
        return nullptr;
    }
    dtNavMeshParams params{};
    rcVcopy(params.orig, meshMin);
    params.tileWidth  = static_cast<float>(plan.cellsX) * cfg.cs;
    params.tileHeight = static_cast<float>(plan.cellsZ) * cfg.cs;
    params.maxTiles   = 1 << tileBits;
    params.maxPolys   = 1 << (22 - tileBits);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        freeAll();
        error = "setting up the navigation mesh failed";
        return nullptr;
    }
    for (TileResult& t : tiles) {
        if (!t.data) continue;
        if (dtStatusFailed(mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            freeAll();
            error = "adding tile (" + std::to_string(t.x) + ", " + std::to_string(t.z) + ") failed";
            return nullptr;
        }
        t.data = nullptr; // the mesh owns it now
    }
    SnapToFloors(*mesh, scene, cfg);

    stats.gridWidth = gridW;
    stats.gridDepth = gridD;
    stats.polygons  = polygons;
    stats.floors    = static_cast<int>(geometry.floors.size());
    stats.obstacles = static_cast<int>(geometry.obstacles.size());
    stats.milliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    return mesh;
}

} // namespace gym
