// Navigation timings against the 16.7 ms frame budget: rebuilding the mesh of a level-sized
// floor (60 by 16 units) with 40 machines on it, and one crowd update of 100 walking agents
// (with its heap allocations, goal 0).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "platform/engine/Engine.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavTypes.h"
#include "platform/nav/NavigationWorld.h"

using namespace gym;

namespace {

// In milliseconds, because Report divides by it a time that TimeMs also gives in milliseconds.
constexpr double kFrameBudgetMs = bench::kFrameBudgetUs / 1000.0;

// Takes its vector by value, so sorting leaves the caller's order alone. The vector must not be
// empty. An even count gives the upper of the two middle values: for 50 builds, index 25.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The index is p times the count, cut to a whole number: 0.95 of 1200 frames is index 1140. The
// clamp keeps p = 1 on the last element; an empty vector is not allowed.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

template <class Fn>
double TimeMs(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* name, double ms) {
    bench::PrintValue(name, ms, "ms");
    bench::PrintTimesUnder(name, "budget", ms, kFrameBudgetMs);
}

} // namespace

int main() {
    Engine          engine;
    NavigationWorld nav;
    engine.AddSystem(nav);
    Scene&       scene = engine.NewScene("Bench");
    // The fixed seed repeats the same layout and goals from run to run, so timings stay
    // comparable. Adding or reordering a draw changes everything placed after it.
    std::mt19937 rng(7);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };

    SceneObject& floor    = scene.CreateObject("Floor");
    NavFloor&    floorBox = floor.Add<NavFloor>();
    floorBox.size         = {60.0f, 0.2f, 16.0f};
    for (int i = 0; i < 40; ++i) {
        SceneObject& machine = scene.CreateObject("Machine" + std::to_string(i));
        // Braces evaluate their elements left to right, so x is always drawn before z.
        machine.SetPosition({uniform(-28.0f, 28.0f), 0.0f, uniform(-6.5f, 6.5f)});
        machine.SetRotation(glm::angleAxis(glm::radians(uniform(0.0f, 90.0f)), kWorldUp));
        NavObstacle& box = machine.Add<NavObstacle>();
        box.size         = {uniform(0.8f, 2.0f), 1.2f, uniform(0.8f, 1.6f)};
        // Half the height of 1.2, so the box spans 0 to 1.2 above the object's origin.
        box.center       = {0.0f, 0.6f, 0.0f};
    }
    NavMeshBuilder& builder = scene.CreateObject("Navigation").Add<NavMeshBuilder>();

    // Mesh build: scene gathering, voxels to polygons, queries and crowd ready. The floor's
    // length changes by a few centimetres from one build to the next, so that every tile is
    // built (a rebuild of unchanged floors and obstacles copies its tiles).
    std::vector<double> builds;
    // The first three builds are warm-up and go unrecorded, which leaves 50 samples. The last pass
    // has i = 52, an even number, so the crowd below walks on the mesh of the 60.0 floor.
    for (int i = 0; i < 53; ++i) {
        floorBox.size.x = i % 2 == 0 ? 60.0f : 60.05f;
        const double ms = TimeMs([&] {
            if (!builder.Rebuild()) std::exit(1); // the error line says why
        });
        if (nav.LastBuild().tilesReused != 0) {
            std::fprintf(stderr, "nav_bench: a build copied tiles instead of building them\n");
            return 1;
        }
        if (i >= 3) builds.push_back(ms);
    }
    const NavBuildStats& stats = nav.LastBuild();
    std::fprintf(
        stderr, "nav_bench: mesh %d by %d cells, %d polygons, %d obstacles; best %.3f ms, worst %.3f ms\n",
        stats.gridWidth, stats.gridDepth, stats.polygons, stats.obstacles,
        *std::min_element(builds.begin(), builds.end()), *std::max_element(builds.begin(), builds.end()));
    Report("navmesh_build", Median(builds));

    // Crowd: 100 agents walking between random points; a new goal for each one that arrives.
    auto randomPoint = [&] {
        // The draw ignores the machines and may land inside one, so the agents use the point the
        // mesh query gives instead.
        Vec3 p;
        nav.NearestPoint({uniform(-29.0f, 29.0f), 0.0f, uniform(-7.5f, 7.5f)}, p);
        return p;
    };
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        SceneObject& o = scene.CreateObject("Agent" + std::to_string(i));
        o.SetPosition(randomPoint());
        agents.push_back(&o.Add<NavAgent>());
        agents.back()->SetDestination(randomPoint());
    }
    const float         dt = 1.0f / 60.0f;
    std::vector<double> frames;
    int                 arrivals    = 0;
    uint64_t            allocations = 0;
    frames.reserve(1200);
    // 120 warm-up frames, then 1200 recorded ones, which is 20 seconds at 60 Hz.
    for (int frame = 0; frame < 1320; ++frame) {
        for (NavAgent* agent : agents) {
            // New goals are set before the clock and the allocation count are read, so the cost of
            // the SetDestination call itself stays out of both figures. Arrivals during warm-up
            // are counted too.
            if (glm::distance(agent->Object().Position(), agent->Destination()) < 0.1f) {
                agent->SetDestination(randomPoint());
                ++arrivals;
            }
        }
        const uint64_t before = bench::AllocationCount();
        // Called directly rather than through an engine step, so nothing else in a frame is timed.
        const double   ms     = TimeMs([&] { nav.AfterFrame(dt); });
        if (frame < 120) continue;
        allocations += bench::AllocationCount() - before;
        frames.push_back(ms);
    }
    // The reported figure is the mean, so occasional slow frames weigh in; the median and 95th
    // percentile go only to standard error.
    double mean = 0.0;
    for (const double f : frames) mean += f;
    mean /= static_cast<double>(frames.size());
    std::fprintf(stderr,
                 "nav_bench: crowd %zu frames, median %.4f ms, 95th percentile %.4f ms, %d arrivals\n",
                 frames.size(), Median(frames), Percentile(frames, 0.95), arrivals);
    Report("crowd_update_100", mean);
    bench::PrintValue("crowd_update_100_allocs",
                      static_cast<double>(allocations) / static_cast<double>(frames.size()), "allocs/frame");
    return 0;
}
