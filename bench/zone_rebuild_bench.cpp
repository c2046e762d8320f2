// The navigation-mesh rebuild that a zone purchase triggers in the biggest level, fully grown:
// Level10 relaunched with all but one of its zones bought (the pieces come back built), the game
// started with a tap, then the runner pays the last zone's machine spots and the last
// zone's spot through the real pay-in path. The rebuild runs inside that frame, synchronously.
//
// Prints the rebuild of the grown level (gather, bake, queries and crowd ready) over repeated
// builds, median and worst, against the 4 ms goal; the rebuild inside each real purchase, the
// whole frame in which the zone was bought, and the build after a machine bought beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "app/GameHost.h"
#include "core/GameManager.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "unlocks/ZonePlaceholderController.h"

using namespace gym;

namespace {

constexpr double kGoalMs      = 4.0;
constexpr int    kPurchases   = 12; // level loads, each ending in one zone bought
constexpr int    kWarmBuilds  = 3;
constexpr int    kTimedBuilds = 60;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// CPU time of the whole process so far, every thread together.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The zone piece placed last: the one furthest back.
SceneObject* LastZonePiece() {
    Scene*       scene = Engine::Current() ? Engine::Current()->CurrentScene() : nullptr;
    SceneObject* last  = nullptr;
    for (size_t i = 0; scene && i < scene->RootCount(); ++i) {
        SceneObject* o = scene->Root(i);
        if (o->Name().rfind("Zone", 0) == 0 && !o->IsDestroyed() &&
            (!last || o->Position().z < last->Position().z))
            last = o;
    }
    return last;
}

class GrownLevel {
public:
    bool Open(std::string& error) {
        Engine& engine = m_host.GetEngine();
        StoredSettings::Set("CURRENT_LEVEL", 10);
        // How many zones the level holds: its scene says, read from a first load.
        StoredSettings::Set("ACTIVATED_ZONES", 0);
        if (!engine.LoadSceneNow("Level10") || !GameManager::Instance()) {
            error = engine.LastLoadError();
            return false;
        }
        StoredSettings::Set("ACTIVATED_ZONES",
                            std::max(0, GameManager::Instance()->maxnbractivatedzones - 1));
        StoredSettings::Set("BALANCE", 10000000); // every spot is paid in one stay
        StoredSettings::Set("IS_PLACEHOLDER_HELP_SHOWN", 1);
        StoredSettings::Save();
        if (!engine.LoadSceneNow("Level10")) {
            error = engine.LastLoadError();
            return false;
        }
        engine.Step();
        Input::ScriptTap(); // the main menu gives way to the game and its money counter
        for (int i = 0; i < 3; ++i) engine.Step();
        std::vector<SceneObject*> found;
        FindAllWithTag("Player", found);
        if (found.size() != 1 || !GameManager::Instance() || !GameManager::Instance()->IsGameStarted()) {
            error = "Level10 did not start with one runner";
            return false;
        }
        m_runner = found[0];
        m_home   = m_runner->Position();
        return true;
    }

    // The runner stays on the spot until it is paid; the frame that bought it, in ms.
    bool Buy(SceneObject& spot, double& frameMs) {
        Engine&                engine = m_host.GetEngine();
        const Ref<SceneObject> held(spot);
        Teleport(*m_runner, spot.Position());
        bool bought = false;
        for (int i = 0; i < 600 && !bought; ++i) {
            const auto start = Clock::now();
            engine.Step();
            frameMs = Ms(start, Clock::now());
            bought  = !held || held->IsDestroyed() || !held->ActiveInHierarchy();
        }
        Teleport(*m_runner, m_home);
        engine.Step();
        return bought;
    }

    // Pays the machine spots of the last zone, then its zone spot: the frame of that purchase
    // and the mesh build inside it.
    bool BuyNextZone(double& frameMs, double& buildMs, std::string& error) {
        for (int guard = 0; guard < 20; ++guard) {
            std::vector<SceneObject*> spots;
            FindAllWithTag("MACHINEPLACEHOLDER", spots);
            if (spots.empty()) break;
            double ignored = 0.0;
            if (!Buy(*spots.front(), ignored)) {
                error = "the machine spot " + spots.front()->Path() + " was not bought";
                return false;
            }
            const NavBuildStats& built = m_host.Navigation().LastBuild();
            if (spots.size() > 1) { // the last one also places the zone spot
                machineBuilds.push_back(built.milliseconds);
                machineTilesBuilt += built.tilesBuilt;
                machineTiles += built.tilesBuilt + built.tilesReused;
            }
        }
        auto* zone = FindComponent<ZonePlaceholderController>();
        if (!zone) {
            error = "no zone spot after the last zone's machines were bought";
            return false;
        }
        const int32_t before = GameManager::Instance()->nbractivatedzones;
        if (!Buy(zone->Object(), frameMs) || GameManager::Instance()->nbractivatedzones != before + 1) {
            error = "the zone spot was not bought";
            return false;
        }
        buildMs = m_host.Navigation().LastBuild().milliseconds;
        return true;
    }

    GameHost& Host() { return m_host; }

    std::vector<double> machineBuilds; // the builds after a machine bought in the grown level
    int                 machineTilesBuilt = 0, machineTiles = 0;

private:
    GameHost     m_host;
    SceneObject* m_runner = nullptr;
    Vec3         m_home{0.0f};
};

} // namespace

int main() {
    Log::SetStderr(false);
    MemorySettingsStore store;
    StoredSettings::Use(&store);
    Random::Seed(5);

    GrownLevel  level;
    std::string error;
    if (!level.Host().LoadAssets(GameHost::SourceAssets(), error)) {
        std::fprintf(stderr, "zone_rebuild_bench: %s\n", error.c_str());
        return 1;
    }

    // The rebuild inside each real purchase.
    std::vector<double> purchaseFrames, purchaseBuilds;
    for (int i = 0; i < kPurchases; ++i) {
        double frameMs = 0.0, buildMs = 0.0;
        if (!level.Open(error) || !level.BuyNextZone(frameMs, buildMs, error)) {
            std::fprintf(stderr, "zone_rebuild_bench: %s\n", error.c_str());
            return 1;
        }
        purchaseFrames.push_back(frameMs);
        purchaseBuilds.push_back(buildMs);
    }

    // The same rebuild repeated: the last zone piece is taken away and put back, so that every
    // timed build, like the purchase's, meets floors whose extent has just changed.
    NavMeshBuilder* builder = GameManager::Instance()->navmesh.Get();
    SceneObject*    last    = LastZonePiece();
    if (!builder || !last) {
        std::fprintf(stderr, "zone_rebuild_bench: Level10 has no navigation-mesh builder or no zone\n");
        return 1;
    }
    std::vector<double> builds, cpu;
    for (int i = 0; i < kWarmBuilds + kTimedBuilds; ++i) {
        last->SetActive(false);
        const bool shrunk = builder->Rebuild();
        last->SetActive(true);
        const double cpuBefore = ProcessCpuMs();
        const auto   start     = Clock::now();
        const bool   built     = builder->Rebuild();
        const auto   end       = Clock::now();
        if (i >= kWarmBuilds) cpu.push_back(ProcessCpuMs() - cpuBefore);
        if (!shrunk || !built || level.Host().Navigation().LastBuild().tilesReused != 0) {
            std::fprintf(stderr, "zone_rebuild_bench: the rebuild failed, or did not build every tile\n");
            return 1;
        }
        if (i >= kWarmBuilds) builds.push_back(Ms(start, end));
    }
    const NavBuildStats& stats = level.Host().Navigation().LastBuild();
    std::fprintf(stderr,
                 "zone_rebuild_bench: Level10 with %d zones: %d by %d cells, %d floors, %d obstacles, "
                 "%d polygons, %zu agents\n",
                 GameManager::Instance()->nbractivatedzones, stats.gridWidth, stats.gridDepth, stats.floors,
                 stats.obstacles, stats.polygons, level.Host().Navigation().AgentCount());

    const double median = Median(builds);
    bench::PrintValue("navmesh_rebuild_level10_median", median, "ms");
    bench::PrintValue("navmesh_rebuild_level10_max", Max(builds), "ms");
    bench::PrintTimesUnder("navmesh_rebuild_level10_median", "goal", median, kGoalMs); // the 4 ms goal
    // The work of one rebuild on every thread together: what a machine with fewer cores to
    // spare, or a busier one, waits for.
    bench::PrintValue("navmesh_rebuild_level10_cpu_median", Median(cpu), "ms");
    bench::PrintValue("zone_purchase_build_median", Median(purchaseBuilds), "ms");
    bench::PrintValue("zone_purchase_build_max", Max(purchaseBuilds), "ms");
    bench::PrintValue("zone_purchase_frame_median", Median(purchaseFrames), "ms");
    if (!level.machineBuilds.empty()) {
        std::fprintf(stderr, "zone_rebuild_bench: machine purchases built %d of %d tiles\n",
                     level.machineTilesBuilt, level.machineTiles);
        bench::PrintValue("machine_purchase_build_median", Median(level.machineBuilds), "ms");
    }
    StoredSettings::Use(nullptr);
    return 0;
}
