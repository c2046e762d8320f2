// The stress scene: the biggest level fully grown, 50 machines and 500 customers, all from the
// real templates. Level10 is relaunched with every zone bought, and more machines stand on its
// free floor until there are 50; the navigation mesh is rebuilt around them.
//
// Every machine cycles customers as in play: the spawner sends one to it, it walks in from the
// door, is served (bench/BusyLevel.h's KeepBusy, as the staff would), drinks, works out,
// dances, walks out, and its money is collected (as the runner's visit does), which asks the
// spawner for the next. The rest of the 500 are visitors: customers of the same templates who
// walk to two places of the floor and then out through the door, where they are removed; new
// ones come in at the door to keep the count (the spawner's one-customer-per-machine rule is
// the cap raised here).
//
// The scene is played with 500 customers, then with 200 and 1000 on the same floor (a fresh
// scene each). Prints, at 500, the frame's median and p99 against the 2 ms goal (2 ms / median),
// the crowd's part of the frame, and heap allocations in warm frames; the frame's median at 200
// and 1000; and how the cost of a customer grows with the crowd: the frame per customer at 1000
// over the same at 200 (at most 1 when the frame grows no faster than the number of customers).
// Exits non-zero when a scene is not as busy as it claims (too few customers or machines, no
// machine paid out).
//   --customers N        play only the scene of N customers (for a profile)
//   --trace-allocations  the call stack of every allocation in a measured frame, on stderr
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "BusyLevel.h"
#include "app/GameHost.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/CustomersSpawner.h"
#include "gym/MachineController.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavTypes.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/time/Time.h"

using namespace gym;

namespace {

constexpr double kGoalUs       = 2000.0;
constexpr size_t kMachines     = 50;
constexpr int    kWarmFrames   = 60 * 40;
constexpr int    kFrames       = 60 * 15;
constexpr int    kDoorPerFrame = 2; // visitors coming in at the door each frame, at most

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

class StressScene {
public:
    explicit StressScene(size_t customers) : m_count(customers) {}

    bool Open(std::string& error) {
        Engine& engine = m_host.GetEngine();
        // The staff and upgrades bought; the guide seen; every zone of Level10 bought.
        for (const StoredKey& key :
             {keys::CASHIER, keys::ASSISSANT1, keys::ASSISSANT2, keys::ASSISSANT3, keys::ASSISSTANTCAPACITY,
              keys::ASSISSTANTCHARGESPEED, keys::VIPCLIENT, keys::IS_DRINK_HELP_SHOWN,
              keys::IS_DRINK_ARROW_HELP_SHOWN, keys::IS_WATER_HELP_SHOWN, keys::IS_WATER_ARROW_HELP_SHOWN,
              keys::IS_TREADMILL_ARROW_HELP_SHOWN, keys::IS_MONEY_HELP_SHOWN})
            Store(key, 1);
        StoredSettings::Set("CURRENT_LEVEL", 10);
        StoredSettings::Set("ACTIVATED_ZONES", 11);
        StoredSettings::Set("IS_PLACEHOLDER_HELP_SHOWN", 1);
        if (!m_host.LoadAssets(GameHost::SourceAssets(), error)) return false;
        if (!engine.LoadSceneNow("Level10")) {
            error = engine.LastLoadError();
            return false;
        }
        engine.Step();
        Input::ScriptTap(); // the main menu gives way to the game
        engine.Advance(3);
        m_spawner = FindComponent<CustomersSpawner>();
        if (!m_spawner || m_spawner->cutomerTemplate.empty() || !m_spawner->cashier) {
            error = "Level10 has no customer spawner with templates and an exit";
            return false;
        }
        return AddMachines(error) && AddVisitors(error);
    }

    // One frame: the bench's own part (serving, collecting, visitors), then the engine's.
    double Frame(int f, double& crowdUs) {
        if (f % 30 == 0) bench::KeepBusy(3.0);
        if (f % 10 == 0) Collect();
        if (f % 10 == 5) GuideVisitors();
        ComeIn();
        const auto start = Clock::now();
        m_host.GetEngine().Step();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        crowdUs         = m_host.Navigation().LastUpdateMicroseconds();
        return us;
    }

    size_t Customers() {
        m_customers.clear();
        FindAllComponents(m_customers);
        return m_customers.size();
    }
    size_t Machines() {
        m_machineList.clear();
        FindAllComponents(m_machineList);
        return m_machineList.size();
    }
    size_t Agents() { return m_host.Navigation().AgentCount(); }
    int    Payouts() const { return m_payouts; }

    GameHost& Host() { return m_host; }

private:
    struct Visitor {
        Ref<NavAgent> agent;
        int           placesLeft = 2;
        double        since      = 0.0; // when it set off for its current place
        bool          leaving    = false;
    };

    // The floors' boxes, world x and z (the level's floors are not turned).
    struct Area {
        float x0, x1, z0, z1;
        float Size() const { return (x1 - x0) * (z1 - z0); }
    };

    void MeasureFloors() {
        std::vector<NavFloor*> floors;
        FindAllComponents(floors);
        for (NavFloor* f : floors) {
            const Vec3 c = f->Object().TransformPoint(f->center);
            const Vec3 h = f->size * 0.5f;
            m_floors.push_back({c.x - h.x, c.x + h.x, c.z - h.z, c.z + h.z});
        }
    }

    // `margin` around `p` lies on floors (floors that touch join).
    bool OnFloor(const Vec3& p, float margin) const {
        const auto inside = [&](float x, float z) {
            return std::any_of(m_floors.begin(), m_floors.end(), [&](const Area& a) {
                return x >= a.x0 && x <= a.x1 && z >= a.z0 && z <= a.z1;
            });
        };
        return inside(p.x - margin, p.z - margin) && inside(p.x + margin, p.z - margin) &&
               inside(p.x - margin, p.z + margin) && inside(p.x + margin, p.z + margin) && inside(p.x, p.z);
    }

    // A point of the mesh on a floor picked by its area.
    Vec3 RandomFloorPoint() {
        float total = 0.0f;
        for (const Area& a : m_floors) total += a.Size();
        float pick = std::uniform_real_distribution<float>(0.0f, total)(m_random);
        Area  area = m_floors.back();
        for (const Area& a : m_floors) {
            if ((pick -= a.Size()) <= 0.0f) {
                area = a;
                break;
            }
        }
        const Vec3 p(std::uniform_real_distribution<float>(area.x0, area.x1)(m_random), 0.0f,
                     std::uniform_real_distribution<float>(area.z0, area.z1)(m_random));
        Vec3       on(0.0f);
        m_host.Navigation().NearestPoint(p, on);
        return on;
    }

    // Machines of the level's kinds on a grid of free floor, away from what stands there.
    bool AddMachines(std::string& error) {
        Engine& engine = m_host.GetEngine();
        MeasureFloors();
        float zMin = 0.0f, zMax = 0.0f;
        for (const Area& a : m_floors) {
            zMin = std::min(zMin, a.z0);
            zMax = std::max(zMax, a.z1);
        }
        std::vector<SceneObject*> blockers;
        std::vector<NavObstacle*> obstacles;
        FindAllComponents(obstacles);
        for (NavObstacle* o : obstacles) {
            if (std::max(o->size.x, o->size.z) < 6.0f) blockers.push_back(&o->Object());
        }
        const char*       kinds[] = {"Treadmill",       "BarbellMachine", "KettlebellMachine",
                                     "BackflipMachine", "BoxingMachine",  "DumbellMachine"};
        std::vector<Vec3> taken;
        for (SceneObject* b : blockers) taken.push_back(b->Position());
        std::vector<SceneObject*> added;
        size_t                    have = Machines();
        for (float z = zMax - 1.5f; z > zMin + 1.5f && have + added.size() < kMachines; z -= 2.5f) {
            for (float x : {-5.8f, -3.2f, 0.0f, 3.2f, 5.8f}) {
                if (have + added.size() >= kMachines) break;
                const Vec3 at(x, 0.0f, z);
                if (!OnFloor(at, 1.5f)) continue;
                const bool free = std::none_of(taken.begin(), taken.end(),
                                               [&](const Vec3& p) { return glm::distance(p, at) < 2.5f; });
                if (!free) continue;
                const Template* t = engine.Templates().Find(kinds[added.size() % std::size(kinds)]);
                if (!t) {
                    error = std::string("no machine template ") + kinds[added.size() % std::size(kinds)];
                    return false;
                }
                added.push_back(&Instantiate(*t, at, IdentityRotation()));
                taken.push_back(at);
            }
        }
        NavMeshBuilder* builder = FindComponent<NavMeshBuilder>();
        if (!builder || !builder->Rebuild()) {
            error = "the navigation mesh of the stress scene did not build";
            return false;
        }
        if (Machines() != kMachines) {
            error = "only " + std::to_string(Machines()) + " machines found room";
            return false;
        }
        for (SceneObject* machine : added) EventManager::OnSpawnCustomer().Raise(machine);
        return true;
    }

    SceneObject& NewVisitor(const Vec3& at) {
        const auto&         looks  = m_spawner->cutomerTemplate;
        const Template*     look   = looks[m_visitors.size() % looks.size()].Get();
        SceneObject&        object = Instantiate(*look, at, IdentityRotation());
        CustomerController* record = object.Get<CustomerController>();
        if (record) record->cashier = m_spawner->cashier; // no machine: it only walks
        m_visitors.push_back({Ref<NavAgent>(object.Get<NavAgent>()), 2, Time::Now(), false});
        return object;
    }

    // The visitors start spread over the floor, each on its way to a place.
    bool AddVisitors(std::string& error) {
        const size_t cycling = Customers();
        if (cycling >= m_count) {
            error = "the machines' customers alone are more than the scene's count";
            return false;
        }
        for (size_t i = cycling; i < m_count; ++i) NewVisitor(RandomFloorPoint());
        m_host.GetEngine().Step(); // their start-up
        for (Visitor& v : m_visitors) {
            if (NavAgent* a = v.agent.Get()) a->SetDestination(RandomFloorPoint());
        }
        return true;
    }

    // A visitor that reached its place (or gave up on it after a minute) sets off for the next,
    // or for the door; at the door it is removed.
    void GuideVisitors() {
        const double now  = Time::Now();
        const Vec3   door = m_spawner->cashier->Position();
        std::erase_if(m_visitors, [](const Visitor& v) { return !v.agent; });
        for (Visitor& v : m_visitors) {
            NavAgent* a = v.agent.Get();
            if (v.leaving) {
                if (glm::distance(a->Object().Position(), door) < 0.5f || now - v.since > 60.0)
                    Destroy(a->Object());
                continue;
            }
            if (a->DistanceLeft() > 0.3f && now - v.since < 60.0) continue;
            v.since = now;
            if (--v.placesLeft > 0) {
                a->SetDestination(RandomFloorPoint());
            } else {
                v.leaving = true;
                a->SetDestination(door);
            }
        }
    }

    // New visitors at the door, while the scene has fewer than its count.
    void ComeIn() {
        const size_t now = Customers();
        for (size_t i = now; i < m_count && i < now + kDoorPerFrame; ++i) {
            NavAgent* a = NewVisitor(m_spawner->Object().Position()).Get<NavAgent>();
            if (a) a->SetDestination(RandomFloorPoint());
        }
    }

    // The money a machine shows is collected, as the runner's visit does; the machine then asks
    // the spawner for its next customer.
    void Collect() {
        for (MachineController* m : m_machineList) {
            if (m->IsMoneyShown() && !m->IsMoneyCollected()) {
                StartSequence(*m, m->HideMoney());
                ++m_payouts;
            }
        }
    }

    size_t                           m_count;
    GameHost                         m_host;
    CustomersSpawner*                m_spawner = nullptr;
    std::vector<Visitor>             m_visitors;
    std::vector<CustomerController*> m_customers;
    std::vector<MachineController*>  m_machineList;
    std::vector<Area>                m_floors;
    std::mt19937                     m_random{11};
    int                              m_payouts = 0;
};

// What one scene's measured frames gave.
struct Played {
    std::vector<double>   frameUs, crowdUs;
    std::vector<uint64_t> allocs;
    bool                  busy = false;
};

bool Play(size_t customers, bool trace, Played& out) {
    Random::Seed(13);
    StressScene scene(customers);
    std::string error;
    if (!scene.Open(error)) {
        std::fprintf(stderr, "stress_bench: %s\n", error.c_str());
        return false;
    }
    scene.Host().Ui().SetLayoutEveryFrame(false); // headless: nobody reads the UI's rectangles
    out.frameUs.reserve(kFrames);
    out.crowdUs.reserve(kFrames);
    out.allocs.reserve(kFrames);
    size_t fewestCustomers = customers, fewestAgents = customers;
    int    payoutsBefore = 0;
    for (int f = 0; f < kWarmFrames + kFrames; ++f) {
        const bool measured = f >= kWarmFrames;
        if (f == kWarmFrames) payoutsBefore = scene.Payouts();
        double crowd = 0.0;
        if (trace) bench::TraceAllocations(measured);
        const uint64_t before = bench::AllocationCount();
        const double   us     = scene.Frame(f, crowd);
        if (trace) bench::TraceAllocations(false);
        if (!measured) continue;
        out.allocs.push_back(bench::AllocationCount() - before);
        out.frameUs.push_back(us);
        out.crowdUs.push_back(crowd);
        fewestCustomers = std::min(fewestCustomers, scene.Customers());
        fewestAgents    = std::min(fewestAgents, scene.Agents());
    }
    const int paid = scene.Payouts() - payoutsBefore;
    std::fprintf(stderr, "stress_bench: %zu machines, at least %zu customers and %zu agents, %d payouts\n",
                 scene.Machines(), fewestCustomers, fewestAgents, paid);
    out.busy = scene.Machines() == kMachines && fewestCustomers + customers / 50 >= customers && paid > 0;
    if (!out.busy)
        std::fprintf(stderr, "stress_bench: the scene of %zu customers is not as busy as it should be\n",
                     customers);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool   trace = false;
    size_t only  = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace-allocations") {
            trace = true;
        } else if (arg == "--customers" && i + 1 < argc) {
            only = std::strtoul(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "stress_bench: unknown argument %s (--customers N, --trace-allocations)\n",
                         arg.c_str());
            return 2;
        }
    }
    Log::SetStderr(false);
    MemorySettingsStore store;
    StoredSettings::Use(&store);

    std::vector<size_t> counts = {500, 200, 1000};
    if (only > 0) counts = {only};
    std::vector<Played> played(counts.size());
    bool                busy = true;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (!Play(counts[i], trace, played[i])) return 1;
        busy = busy && played[i].busy;
    }
    StoredSettings::Use(nullptr);

    const Played&     main   = played.front();
    const double      median = Percentile(main.frameUs, 0.5);
    const std::string suffix = only > 0 && only != 500 ? "_" + std::to_string(only) + "_customers" : "";
    uint64_t          most = 0, total = 0;
    size_t            allocating = 0;
    for (uint64_t a : main.allocs) {
        most = std::max(most, a);
        total += a;
        allocating += a > 0 ? 1 : 0;
    }
    std::vector<double> allocsAsDouble(main.allocs.begin(), main.allocs.end());
    const auto          name = [&](const char* n) { return std::string(n) + suffix; };
    bench::PrintValue(name("stress_frame_median"), median, "us");
    bench::PrintValue(name("stress_frame_p99"), Percentile(main.frameUs, 0.99), "us");
    bench::PrintTimesUnder(name("stress_frame_median"), "goal", median, kGoalUs); // at least 1: within 2 ms
    bench::PrintValue(name("stress_crowd_median"), Percentile(main.crowdUs, 0.5), "us");
    bench::PrintValue(name("stress_allocs_median"), Percentile(allocsAsDouble, 0.5), "allocs/frame");
    bench::PrintValue(name("stress_allocs_mean"),
                      static_cast<double>(total) / static_cast<double>(main.allocs.size()), "allocs/frame");
    bench::PrintValue(name("stress_allocs_max"), static_cast<double>(most), "allocs/frame");
    bench::PrintValue(name("stress_allocating_frames"),
                      100.0 * static_cast<double>(allocating) / static_cast<double>(main.allocs.size()), "%");
    if (counts.size() == 3) {
        const double small = Percentile(played[1].frameUs, 0.5), large = Percentile(played[2].frameUs, 0.5);
        bench::PrintValue("stress_frame_median_200_customers", small, "us");
        bench::PrintValue("stress_frame_median_1000_customers", large, "us");
        bench::PrintValue("stress_crowd_median_200_customers", Percentile(played[1].crowdUs, 0.5), "us");
        bench::PrintValue("stress_crowd_median_1000_customers", Percentile(played[2].crowdUs, 0.5), "us");
        // Per customer, 1000 against 200: larger is worse, at most 1 is linear growth or better.
        bench::PrintOver("stress_frame_per_customer_1000", "200", large / 1000.0, small / 200.0);
    }
    return busy ? 0 : 1;
}
