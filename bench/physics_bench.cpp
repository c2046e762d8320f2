// One physics step of a busy gym: 500 colliders (a floor, walls, machines with their workout
// volumes, supply zones, props) of which 50 move every step: 25 runners and assistants with
// rigid bodies, blocked by the scenery, and 25 customers placed directly, as navigation agents
// are. Ours (PhysicsWorld: change detection, a uniform grid, blocking and trigger events)
// against a brute-force step over the same colliders that tests every pair with at least one
// trigger, in the same run. Goal: under 0.2 ms a step. Also counts heap allocations of a step
// in the steady state (goal: 0).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace {

using namespace gym;

constexpr int   kMachines  = 144; // each a solid body and a trigger volume
constexpr int   kZones     = 6;
constexpr int   kProps     = 151;
constexpr int   kBodies    = 25;
constexpr int   kCustomers = 25;
constexpr float kStep      = 0.02f;
constexpr float kSpeed     = 6.0f; // world units per second

// Counts the trigger notifications its object receives.
class Counter : public ComponentOf<Counter> {
public:
    static constexpr std::string_view kTypeName = "BenchCounter";

    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerLeave(Collider&) override { ++leaves; }

    int64_t enters = 0;
    int64_t leaves = 0;
};

struct Mover {
    Ref<SceneObject> object;
    float            aisle = 0.0f; // z of the aisle it walks along
    float            phase = 0.0f;
    float            x     = 0.0f;
    float            dir   = 1.0f;
};

// The gym, built into the engine's scene; the physics world is installed first, so every
// collider registers as it is created.
class Gym {
public:
    explicit Gym(PhysicsWorld* physics) {
        if (physics) m_engine.AddSystem(*physics);
        Scene&       scene = m_engine.NewScene("Gym");
        std::mt19937 rng(1234u);
        auto         box = [&](const char* name, const Vec3& at, const Vec3& size, bool trigger,
                       SceneObject* parent = nullptr) -> SceneObject& {
            SceneObject& o = scene.CreateObject(name, parent);
            o.SetPosition(at);
            auto& c     = o.Add<Collider>();
            c.size      = size;
            c.isTrigger = trigger;
            return o;
        };

        box("Floor", Vec3(0.0f, -0.1f, 0.0f), Vec3(60.0f, 0.2f, 70.0f), false);
        box("Wall", Vec3(-30.0f, 1.5f, 0.0f), Vec3(0.3f, 3.0f, 70.0f), false);
        box("Wall", Vec3(30.0f, 1.5f, 0.0f), Vec3(0.3f, 3.0f, 70.0f), false);
        box("Wall", Vec3(0.0f, 1.5f, -35.0f), Vec3(60.0f, 3.0f, 0.3f), false);
        box("Wall", Vec3(0.0f, 1.5f, 35.0f), Vec3(60.0f, 3.0f, 0.3f), false);

        // Machines in 12 rows of 12, turned by quarter turns, each with its workout volume.
        for (int i = 0; i < kMachines; ++i) {
            const Vec3   at(-22.0f + 4.0f * float(i % 12), 0.75f, -27.5f + 5.0f * float(i / 12));
            SceneObject& machine = box("Machine", at, Vec3(1.5f, 1.5f, 2.5f), false);
            machine.SetRotation(FromEulerDegrees(Vec3(0.0f, 90.0f * float(i % 4), 0.0f)));
            SceneObject& volume = box("Workout", at, Vec3(3.0f, 2.0f, 4.0f), true, &machine);
            volume.SetTag("WORKOUTZONE");
            volume.Add<Counter>();
        }
        for (int i = 0; i < kZones; ++i) {
            box("Zone", Vec3(-20.0f + 8.0f * float(i), 1.0f, 31.0f), Vec3(3.0f, 2.0f, 3.0f), true)
                .Add<Counter>();
        }
        // Props: plants and benches in the aisles' margins.
        std::uniform_real_distribution<float> along(-27.0f, 27.0f);
        for (int i = 0; i < kProps; ++i) {
            const float  z    = -25.0f + 5.0f * float(i % 12) + (i % 2 ? 1.35f : 3.65f);
            SceneObject& prop = box("Prop", Vec3(along(rng), 0.4f, z), Vec3(0.4f, 0.8f, 0.4f), false);
            if (i % 3 == 0) prop.Get<Collider>()->shape = ColliderShape::Sphere;
        }

        // Runners and assistants walk the aisles, weaving into the workout volumes.
        std::uniform_real_distribution<float> phase(0.0f, 6.28f);
        for (int i = 0; i < kBodies + kCustomers; ++i) {
            const bool   body = i < kBodies;
            SceneObject& o    = scene.CreateObject(body ? "Runner" : "Customer");
            auto&        c    = o.Add<Collider>();
            c.shape           = ColliderShape::Capsule;
            c.radius          = 0.3f;
            c.height          = 1.8f;
            c.center          = Vec3(0.0f, 0.9f, 0.0f);
            if (body) o.Add<RigidBody>();
            o.Add<Counter>();
            Mover m;
            m.object = Ref<SceneObject>(o);
            m.aisle  = -25.0f + 5.0f * float(i % 12);
            m.phase  = phase(rng);
            m.x      = along(rng);
            m.dir    = i % 2 ? 1.0f : -1.0f;
            o.SetPosition(Where(m));
            m_movers.push_back(m);
        }
        m_engine.Step(); // start-up
    }

    // Sets every mover's next place: bodies by a move, customers directly.
    void Walk(bool bodiesByMove) {
        for (Mover& m : m_movers) {
            m.x += m.dir * kSpeed * kStep;
            if (std::abs(m.x) > 26.0f) m.dir = -m.dir;
            m.phase += 2.0f * kStep;
            SceneObject& o = *m.object;
            if (RigidBody* body = o.Get<RigidBody>(); body && bodiesByMove) {
                // Like a controller: a step along the path from where the body really is.
                const Vec3  here = o.Position();
                Vec3        to   = Where(m) - here;
                const float len  = glm::length(to);
                if (len > kSpeed * kStep) to *= kSpeed * kStep / len;
                body->MovePosition(here + to);
            } else {
                o.SetPosition(Where(m));
            }
        }
    }

    void    Colliders(std::vector<Collider*>& out) const { m_engine.CurrentScene()->FindAllComponents(out); }
    int64_t Events() const {
        std::vector<Counter*> counters;
        m_engine.CurrentScene()->FindAllComponents(counters);
        int64_t n = 0;
        for (const Counter* c : counters) n += c->enters + c->leaves;
        return n;
    }

private:
    static Vec3 Where(const Mover& m) { return Vec3(m.x, 0.0f, m.aisle + 1.1f * std::sin(m.phase)); }

    Engine             m_engine;
    std::vector<Mover> m_movers;
};

void OurStep(benchmark::State& state) {
    PhysicsWorld physics;
    Gym          gym(&physics);
    if (physics.ColliderCount() != 500) state.SkipWithError("the gym does not hold 500 colliders");
    for (auto _ : state) {
        gym.Walk(true);
        physics.PhysicsStep(kStep);
    }
    state.counters["overlaps"] = double(physics.OverlapCount());
    if (gym.Events() == 0) state.SkipWithError("no trigger notification was sent");
}

// Every step: every collider's world shape, then every pair with a trigger in it, then the
// overlaps begun and ended against the previous step.
void BruteForceStep(benchmark::State& state) {
    Gym                    gym(nullptr);
    std::vector<Collider*> colliders;
    gym.Colliders(colliders);
    std::vector<WorldShape>                    shapes(colliders.size());
    std::vector<Aabb>                          bounds(colliders.size());
    std::vector<std::pair<uint32_t, uint32_t>> now;
    std::vector<std::pair<uint32_t, uint32_t>> before;
    std::vector<std::pair<uint32_t, uint32_t>> changed;
    int64_t                                    events = 0;
    for (auto _ : state) {
        gym.Walk(false);
        for (size_t i = 0; i < colliders.size(); ++i) {
            shapes[i] = colliders[i]->WorldShapeNow();
            bounds[i] = shapes[i].Bounds();
        }
        now.resize(0);
        for (uint32_t i = 0; i < colliders.size(); ++i) {
            for (uint32_t j = i + 1; j < colliders.size(); ++j) {
                if (!colliders[i]->isTrigger && !colliders[j]->isTrigger) continue;
                if (&colliders[i]->Object() == &colliders[j]->Object()) continue;
                if (bounds[i].Overlaps(bounds[j]) && Overlaps(shapes[i], shapes[j])) now.emplace_back(i, j);
            }
        }
        changed.resize(0);
        std::set_symmetric_difference(now.begin(), now.end(), before.begin(), before.end(),
                                      std::back_inserter(changed));
        events += int64_t(changed.size());
        std::swap(now, before);
    }
    state.counters["overlaps"] = double(before.size());
    benchmark::DoNotOptimize(events);
}

// Heap allocations per step once every cell the movers reach has been seen.
double AllocationsPerStep() {
    PhysicsWorld physics;
    Gym          gym(&physics);
    for (int i = 0; i < 3000; ++i) {
        gym.Walk(true);
        physics.PhysicsStep(kStep);
    }
    constexpr int  kSteps = 2000;
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kSteps; ++i) {
        gym.Walk(true);
        physics.PhysicsStep(kStep);
    }
    return double(bench::AllocationCount() - before) / kSteps;
}

} // namespace

int main(int argc, char** argv) {
    for (auto* b : {benchmark::RegisterBenchmark("physics_step_500", OurStep),
                    benchmark::RegisterBenchmark("physics_step_500_brute", BruteForceStep)}) {
        b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.AnyFailed()) return 1;

    const auto ours  = reporter.MedianSeconds("physics_step_500");
    const auto brute = reporter.MedianSeconds("physics_step_500_brute");
    if (ours) bench::PrintValue("physics_step_500", *ours * 1e6, "us");
    if (brute) bench::PrintValue("physics_step_500_brute", *brute * 1e6, "us");
    if (ours && brute) bench::PrintTimesFaster("physics_step_500", "brute", *ours, *brute);
    if (ours) bench::PrintValue("physics_step_500_allocs", AllocationsPerStep(), "allocs/step");
    return 0;
}
