#if defined(__linux__)
#include <sched.h>
#endif
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBake.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavTypes.h"
#include "platform/nav/NavigationWorld.h"

namespace gym {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavigationTest : public ::testing::Test {
protected:
    Engine          engine;
    NavigationWorld nav;
    Scene&          scene   = engine.NewScene("Gym");
    NavMeshBuilder& builder = scene.CreateObject("Navigation").Add<NavMeshBuilder>();

    NavigationTest() {
        engine.AddSystem(nav);
        Log::SetStderr(false);
    }
    ~NavigationTest() override { Log::SetStderr(true); }

    // A floor whose top is at the object's position, `width` along x and `depth` along z.
    SceneObject& Floor(const char* name, const Vec3& at, float width, float depth) {
        SceneObject& o = scene.CreateObject(name);
        o.SetPosition(at);
        o.Add<NavFloor>().size = {width, 0.2f, depth};
        return o;
    }
    // A box standing on the floor, centred at (x, z).
    SceneObject& Obstacle(const char* name, float x, float z, const Vec3& size) {
        SceneObject& o = scene.CreateObject(name);
        o.SetPosition({x, 0.0f, z});
        NavObstacle& box = o.Add<NavObstacle>();
        box.size         = size;
        box.center       = {0.0f, size.y * 0.5f, 0.0f};
        return o;
    }
    NavAgent& Agent(const char* name, const Vec3& at) {
        SceneObject& o = scene.CreateObject(name);
        o.SetPosition(at);
        return o.Add<NavAgent>();
    }
    // Steps frames until `done` holds (true) or `frames` have passed (false); `each` sees every
    // frame.
    bool RunUntil(const std::function<bool()>& done, int frames, const std::function<void()>& each = {}) {
        for (int i = 0; i < frames; ++i) {
            engine.Step();
            if (each) each();
            if (done()) return true;
        }
        return false;
    }
    static bool Arrived(const NavAgent& a, const Vec3& at) {
        return glm::distance(a.Object().Position(), at) < 0.05f && glm::length(a.Velocity()) < 1e-3f;
    }
};

TEST_F(NavigationTest, AgentWalksAroundAnObstacleAndStopsOnItsDestination) {
    Floor("Floor", {0, 0, 0}, 20.0f, 12.0f);
    Obstacle("Wall", 0.0f, 0.0f, {1.0f, 1.5f, 8.0f}); // x in [-0.5, 0.5], z in [-4, 4]
    ASSERT_TRUE(builder.Rebuild());
    NavAgent&  agent = Agent("Customer", {-5, 0, 0});
    const Vec3 goal{5, 0, 0};
    agent.SetDestination(goal);

    float widest  = 0.0f;
    bool  crossed = false, flat = true;
    Vec3  heading(0.0f);
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent, goal); }, 20 * 60,
                         [&] {
                             const Vec3 p = agent.Object().Position();
                             // The centre keeps most of its radius clear of the wall.
                             crossed =
                                 crossed || (std::abs(p.x) < 0.5f + 0.25f && std::abs(p.z) < 4.0f + 0.25f);
                             flat   = flat && std::abs(p.y) < 1e-4f;
                             widest = std::max(widest, std::abs(p.z));
                             if (glm::length(agent.Velocity()) > 0.5f)
                                 heading = glm::normalize(agent.Velocity());
                         }));
    EXPECT_FALSE(crossed);
    EXPECT_TRUE(flat);
    EXPECT_GT(widest, 4.0f); // it went round the end of the wall
    EXPECT_LT(agent.DistanceLeft(), 0.05f);
    engine.Advance(60); // and it stays there
    EXPECT_LT(glm::distance(agent.Object().Position(), goal), 0.05f);
    EXPECT_GT(glm::dot(agent.Object().Forward(), heading), 0.98f); // facing the way it came in
}

TEST_F(NavigationTest, ARebuildMidWalkKeepsPlaceAndDestination) {
    Floor("Start", {0, 0, 0}, 10.0f, 10.0f); // z in [-5, 5]
    ASSERT_TRUE(builder.Rebuild());
    NavAgent&  agent = Agent("Customer", {0, 0, 3});
    const Vec3 goal{0, 0, -12}; // beyond the floor until the next zone is placed
    agent.SetDestination(goal);
    EXPECT_NEAR(agent.Destination().z, -4.5f, 0.2f); // for now: the nearest point of the floor

    engine.Advance(60);
    const Vec3 before = agent.Object().Position();
    EXPECT_LT(before.z, 1.0f);
    Floor("Zone1", {0, 0, -10}, 10.0f, 10.0f); // z in [-15, -5], flush with the start
    ASSERT_TRUE(builder.Rebuild());
    EXPECT_LT(glm::distance(agent.Object().Position(), before), 1e-3f);

    Vec3  last = before;
    float jump = 0.0f;
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent, goal); }, 20 * 60,
                         [&] {
                             jump = std::max(jump, glm::distance(agent.Object().Position(), last));
                             last = agent.Object().Position();
                         }));
    EXPECT_LT(jump, agent.speed / 60.0f * 1.5f); // no teleport at the rebuild
    EXPECT_LT(glm::distance(agent.Destination(), goal), 1e-3f);
}

TEST_F(NavigationTest, DestinationsOffTheMeshBecomeTheNearestReachablePoint) {
    Floor("Floor", {0, 0, 0}, 10.0f, 10.0f); // x, z in [-5, 5]
    Floor("Island", {20, 0, 0}, 4.0f, 4.0f); // not joined to the floor
    Obstacle("Machine", -2.0f, -2.0f, {2.0f, 1.0f, 2.0f});
    ASSERT_TRUE(builder.Rebuild());
    struct Case {
        const char* what;
        Vec3        target;
        Vec3        lo, hi; // where the agent must end up
    };
    const Case cases[] = {
        {"past the edge", {9, 0, 1}, {4.4f, -0.01f, 0.9f}, {4.7f, 0.01f, 1.1f}},
        {"high above", {1, 7, 1}, {0.95f, -0.01f, 0.95f}, {1.05f, 0.01f, 1.05f}},
        {"inside an obstacle", {-2, 0, -1.9f}, {-2.1f, -0.01f, -0.7f}, {-1.9f, 0.01f, -0.4f}},
        {"on an island out of reach", {20, 0, 1}, {4.4f, -0.01f, 0.9f}, {4.7f, 0.01f, 1.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavAgent& agent = Agent(c.what, {0, 0, 2});
        agent.SetDestination(c.target);
        int frames = 0;
        RunUntil([&] { return ++frames > 10 && glm::length(agent.Velocity()) < 1e-3f; }, 15 * 60);
        const Vec3 p = agent.Object().Position();
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, c.lo)) && glm::all(glm::lessThanEqual(p, c.hi)))
            << p.x << ", " << p.y << ", " << p.z;
        EXPECT_LT(glm::distance(agent.Destination(), p), 0.05f);
        Destroy(agent.Object());
        engine.Step();
    }
}

TEST_F(NavigationTest, NonFiniteInputIsRefusedAndTheAgentKeepsWhatItHad) {
    Floor("Floor", {0, 0, 0}, 12.0f, 12.0f);
    ASSERT_TRUE(builder.Rebuild());
    struct Case {
        const char*                    what;
        std::function<bool(NavAgent&)> act; // false when refused
        const char*                    message;
    };
    const Case cases[] = {
        {"destination",
         [](NavAgent& a) {
             return a.SetDestination({kNaN, 0, 0});
         },
         "destination (nan, 0, 0) is not finite"},
        {"teleport",
         [](NavAgent& a) {
             return a.Teleport({0, kInf, 0});
         },
         "teleport position (0, inf, 0) is not finite"},
        {"velocity",
         [](NavAgent& a) {
             return a.SetVelocity({kNaN, kNaN, 0});
         },
         "velocity (nan, nan, 0) is not finite"},
        {"object moved by game code",
         [](NavAgent& a) {
             a.Object().SetPosition(Vec3(kNaN));
             return false;
         },
         "position (nan, nan, nan) is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavAgent&  agent = Agent("Runner", {-4, 0, 0});
        const Vec3 goal{4, 0, 1};
        agent.SetDestination(goal);
        engine.Advance(20);
        LogCapture log;
        EXPECT_FALSE(c.act(agent));
        bool finite = true;
        ASSERT_TRUE(RunUntil(
            [&] { return Arrived(agent, goal); }, 10 * 60,
            [&] { finite = finite && IsFinite(agent.Object().Position()) && IsFinite(agent.Velocity()); }));
        EXPECT_TRUE(finite);
        EXPECT_LT(glm::distance(agent.Destination(), goal), 1e-3f);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(log.Contains("NavAgent on Runner: ")) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains(c.message)) << log.Lines()[0].text;
        Destroy(agent.Object());
        engine.Step();
    }
}

TEST_F(NavigationTest, CrossingAgentsAvoidEachOtherAndBothArrive) {
    Floor("Floor", {0, 0, 0}, 16.0f, 16.0f);
    ASSERT_TRUE(builder.Rebuild());
    struct Case {
        const char* what;
        Vec3        fromA, toA, fromB, toB;
    };
    const Case cases[] = {
        {"head on", {-5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {-5, 0, 0}},
        {"across", {-5, 0, 0}, {5, 0, 0}, {0, 0, -5}, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavAgent& a = Agent("A", c.fromA);
        NavAgent& b = Agent("B", c.fromB);
        a.SetDestination(c.toA);
        b.SetDestination(c.toB);
        float closest = INFINITY;
        EXPECT_TRUE(RunUntil(
            [&] { return Arrived(a, c.toA) && Arrived(b, c.toB); }, 20 * 60,
            [&] { closest = std::min(closest, Flat(a.Object().Position(), b.Object().Position())); }));
        EXPECT_GT(closest, 0.5f); // two bodies of radius 0.35 hardly touch
        Destroy(a.Object());
        Destroy(b.Object());
        engine.Step();
    }
}

TEST_F(NavigationTest, ACrowdBeyondAnyLevelsStillBringsEveryoneToTheirSpots) {
    // 200 agents: the crowd steers with its lighter setting; two groups cross the floor.
    Floor("Floor", {0, 0, 0}, 44.0f, 24.0f);
    ASSERT_TRUE(builder.Rebuild());
    std::vector<NavAgent*> agents;
    std::vector<Vec3>      goals;
    for (int i = 0; i < 200; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const float row  = static_cast<float>((i / 2) % 10) * 2.0f - 9.0f;
        const float col  = static_cast<float>((i / 2) / 10) * 0.9f;
        agents.push_back(&Agent("Walker", {side * (12.0f + col), 0, row}));
        goals.push_back({-side * (12.0f + col), 0, row});
        agents.back()->SetDestination(goals.back());
    }
    const auto allHome = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (Flat(agents[i]->Object().Position(), goals[i]) > 0.05f) return false;
        }
        return true;
    };
    EXPECT_TRUE(RunUntil([&] { return allHome(agents.size()); }, 90 * 60));

    // Shrunk well below: the full steering again, and the rest walk back.
    for (size_t i = 60; i < agents.size(); ++i) Destroy(agents[i]->Object());
    agents.resize(60);
    for (size_t i = 0; i < agents.size(); ++i) {
        goals[i].x = -goals[i].x;
        agents[i]->SetDestination(goals[i]);
    }
    EXPECT_TRUE(RunUntil([&] { return allHome(agents.size()); }, 60 * 60));
}

// A walker whose way squeezes between a wall and an agent standing on its spot (a customer at
// its machine) has no room to pass; local avoidance holds it there, nudging it to and fro. It
// gets past within a few seconds, and no stall lasts longer.
TEST_F(NavigationTest, AWalkerHeldByAStandingAgentGetsPastWithinSeconds) {
    Floor("Floor", {0, 0, 0}, 12.0f, 12.0f);
    Obstacle("WallLeft", -3.9f, 0.0f, {6.0f, 1.5f, 0.6f}); // x up to -0.9
    Obstacle("WallRight", 3.9f, 0.0f, {6.0f, 1.5f, 0.6f}); // x from 0.9
    ASSERT_TRUE(builder.Rebuild());
    const Vec3 spot{0.2f, 0, 0};
    NavAgent&  standing = Agent("Customer", spot);
    standing.radius     = 0.45f;
    standing.SetDestination(spot); // on its spot, as a customer at its machine
    NavAgent& walker = Agent("Assistant", {-0.5f, 0, -4});
    walker.radius    = 0.3f;
    const Vec3 goal{-0.5f, 0, 4};
    engine.Step();
    walker.SetDestination(goal);
    EXPECT_TRUE(RunUntil([&] { return Flat(walker.Object().Position(), goal) < 0.5f; }, 60 * 20))
        << "held at " << walker.Object().Position().x << ", " << walker.Object().Position().z;
    EXPECT_LT(nav.LongestStall().seconds, 5.0f)
        << "at " << nav.LongestStall().where.x << ", " << nav.LongestStall().where.z;
    EXPECT_LT(Flat(standing.Object().Position(), spot), 0.5f) << "the standing one stays on its spot";
}

// Held to and fro: in a narrow way, the one in front steps back and forth along it (by 0.4 or
// so, every half second or so) and nudges the walker behind it to and fro as much, yet it
// never gets any nearer its goal. Being nudged about is no headway: it slips past within a few
// seconds, whatever the rhythm. (Counted as moving at every nudge over 0.2, it was still held
// there after 10 s in two of these.)
TEST_F(NavigationTest, AWalkerNudgedToAndFroByTheOneInFrontGetsPastWithinSeconds) {
    struct Nudge {
        float reach;  // how far the one in front steps either way, units
        float period; // seconds of each step
    };
    for (const Nudge n : {Nudge{0.4f, 0.6f}, Nudge{0.45f, 0.5f}, Nudge{0.45f, 0.7f}}) {
        SCOPED_TRACE("steps of " + std::to_string(n.reach) + " every " + std::to_string(n.period) + " s");
        Engine          e;
        NavigationWorld world;
        e.AddSystem(world);
        Scene&          s                            = e.NewScene("Way");
        NavMeshBuilder& b                            = s.CreateObject("Navigation").Add<NavMeshBuilder>();
        s.CreateObject("Floor").Add<NavFloor>().size = {12.0f, 0.2f, 12.0f};
        for (const float x : {-3.7f, 3.7f}) { // a way 1.4 wide along z, from z -3 to 3
            SceneObject& wall = s.CreateObject("Wall");
            wall.SetPosition({x, 0.0f, 0.0f});
            NavObstacle& box = wall.Add<NavObstacle>();
            box.size         = {6.0f, 1.5f, 6.0f};
            box.center       = {0.0f, 0.75f, 0.0f};
        }
        ASSERT_TRUE(b.Rebuild());
        const Vec3   spot{0.25f, 0, 0};
        SceneObject& front = s.CreateObject("Customer");
        front.SetPosition(spot);
        NavAgent& ahead     = front.Add<NavAgent>();
        ahead.radius        = 0.45f;
        SceneObject& behind = s.CreateObject("Assistant");
        behind.SetPosition({-0.5f, 0, -4});
        NavAgent& walker = behind.Add<NavAgent>();
        walker.radius    = 0.3f;
        const Vec3 goal{-0.5f, 0, 4};
        e.Step();
        walker.SetDestination(goal);
        bool arrived = false;
        for (int frame = 1; frame <= 10 * 60 && !arrived; ++frame) {
            const bool forth = static_cast<int>(static_cast<float>(frame) / (60.0f * n.period)) % 2 == 1;
            ahead.SetDestination(spot + Vec3(0, 0, forth ? n.reach : -n.reach));
            e.Step();
            arrived = Flat(behind.Position(), goal) < 0.5f;
        }
        EXPECT_TRUE(arrived) << "held at " << behind.Position().x << ", " << behind.Position().z;
        EXPECT_LT(world.LongestStall().seconds, 5.0f)
            << "at " << world.LongestStall().where.x << ", " << world.LongestStall().where.z;
    }
}

TEST_F(NavigationTest, StoppingKeepsTheDestination) {
    Floor("Floor", {0, 0, 0}, 12.0f, 12.0f);
    ASSERT_TRUE(builder.Rebuild());
    NavAgent&  agent = Agent("Assistant", {-4, 0, 0});
    const Vec3 goal{4, 0, 0};
    agent.SetDestination(goal);
    engine.Advance(30);

    // Velocity to zero: it stands this instant, then sets off again on its own.
    ASSERT_TRUE(agent.SetVelocity(Vec3(0.0f)));
    EXPECT_EQ(agent.Velocity(), Vec3(0.0f));
    const float x = agent.Object().Position().x;
    engine.Step();
    EXPECT_LT(agent.Object().Position().x - x, agent.acceleration / 3600.0f + 1e-4f);

    // Holding: it stays put for as long as the flag is set.
    agent.holdPosition = true;
    engine.Advance(5);
    const Vec3 held = agent.Object().Position();
    engine.Advance(60);
    EXPECT_LT(glm::distance(agent.Object().Position(), held), 1e-3f);
    EXPECT_TRUE(agent.HasDestination());
    agent.holdPosition = false;
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent, goal); }, 10 * 60));

    // An arrival distance stops it short.
    agent.arrivalDistance = 1.0f;
    agent.SetDestination({-4, 0, 0});
    RunUntil([&] { return glm::length(agent.Velocity()) < 1e-3f && agent.Object().Position().x < 0.0f; },
             10 * 60);
    EXPECT_NEAR(agent.Object().Position().x, -3.0f, 0.05f);
}

TEST_F(NavigationTest, AgentsJoinTheMeshWhenItIsBuiltAndLeaveWithTheirObjects) {
    Floor("Floor", {0, 0, 0}, 10.0f, 10.0f);
    NavAgent& early = Agent("Early", {1, 0.4f, 1}); // before any mesh, a little above the floor
    early.SetDestination({3, 0, 3});
    engine.Advance(10);
    EXPECT_FALSE(early.IsOnMesh());
    EXPECT_EQ(early.Object().Position(), Vec3(1, 0.4f, 1));

    ASSERT_TRUE(builder.Rebuild());
    EXPECT_TRUE(early.IsOnMesh());
    EXPECT_NEAR(early.Object().Position().y, 0.0f, 1e-4f);
    EXPECT_TRUE(RunUntil([&] { return Arrived(early, {3, 0, 3}); }, 10 * 60));

    NavAgent& other = Agent("Other", {-2, 0, -2});
    EXPECT_EQ(nav.AgentCount(), 2u);
    other.Object().SetActive(false);
    EXPECT_EQ(nav.AgentCount(), 1u);
    EXPECT_FALSE(other.IsOnMesh());
    other.Object().SetActive(true);
    EXPECT_TRUE(other.IsOnMesh());
    Destroy(other.Object());
    Destroy(early.Object());
    EXPECT_EQ(nav.AgentCount(), 0u);
    engine.Advance(2);
}

TEST_F(NavigationTest, AFailedBuildSaysWhyAndKeepsTheMeshItHad) {
    SceneObject& floor = Floor("Floor", {0, 0, 0}, 10.0f, 10.0f);
    ASSERT_TRUE(builder.Rebuild());
    const int polygons = nav.LastBuild().polygons;
    struct Case {
        const char*           what;
        std::function<void()> spoil, mend;
        const char*           message;
    };
    const Case cases[] = {
        {"no floor", [&] { floor.SetActive(false); }, [&] { floor.SetActive(true); },
         "there is no floor to walk on"},
        {"bad setting", [&] { builder.cellSize = 0.0f; }, [&] { builder.cellSize = 0.15f; },
         "cellSize must lie in"},
        {"all covered",
         [&] {
             floor.Get<NavFloor>()->size = {0.5f, 0.2f, 0.5f};
         },
         [&] {
             floor.Get<NavFloor>()->size = {10.0f, 0.2f, 10.0f};
         },
         "no walkable area is left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        LogCapture log;
        EXPECT_FALSE(builder.Rebuild());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains("navigation mesh for Navigation not built: ")) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains(c.message)) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains("the previous mesh stays"));
        EXPECT_TRUE(nav.HasMesh());
        EXPECT_EQ(nav.LastBuild().polygons, polygons);
        c.mend();
    }

    // A broken declaration is left out with its own line; the rest still builds.
    SceneObject& broken            = Floor("Broken", {20, 0, 0}, 4.0f, 4.0f);
    broken.Get<NavFloor>()->size.x = kNaN;
    LogCapture log;
    EXPECT_TRUE(builder.Rebuild());
    EXPECT_TRUE(log.Contains("NavFloor on Broken: size must be finite"));
    Vec3 near;
    ASSERT_TRUE(nav.NearestPoint({20, 0, 0}, near));
    EXPECT_LT(near.x, 5.0f);
}

// A component that builds the mesh as soon as it is created, as the game's manager does.
class BuildsOnCreate : public ComponentOf<BuildsOnCreate> {
public:
    static constexpr std::string_view kTypeName = "BuildsOnCreate";
    bool                              built     = false;
    void OnCreate() override { built = Object().Get<NavMeshBuilder>()->Rebuild(); }
};

TEST_F(NavigationTest, ABuildWhileTheSceneWakesSeesTheWholeScene) {
    engine.SetSceneSource([](std::string_view name, std::string&) {
        auto         level   = std::make_unique<Scene>(std::string(name));
        SceneObject& manager = level->CreateObject("Manager");
        manager.Add<NavMeshBuilder>();
        manager.Add<BuildsOnCreate>();
        level->CreateObject("Zone").SetPosition({0, 0, -20});
        level->FindRoot("Zone")->Add<NavFloor>();
        SceneObject& closed = level->CreateObject("Closed"); // inactive: not walkable
        closed.SetPosition({30, 0, 0});
        closed.Add<NavFloor>();
        closed.SetActive(false);
        return level;
    });
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    EXPECT_TRUE(engine.CurrentScene()->FindRoot("Manager")->Get<BuildsOnCreate>()->built);
    Vec3 near;
    ASSERT_TRUE(nav.NearestPoint({0, 0, -20}, near));
    EXPECT_LT(glm::distance(near, Vec3(0, 0, -20)), 1e-3f);
    ASSERT_TRUE(nav.NearestPoint({30, 0, 0}, near));
    EXPECT_LT(near.x, 6.0f);
}

// Ten thousand hostile requests, seeded: destinations and teleports on the floor, beyond it,
// astronomically far and not finite; positions set by game code; velocities of any size. No
// agent ever stands at a non-finite position, and none is off the mesh for more than a second.
class HostileNavigationTest : public NavigationTest {
protected:
    static constexpr int kOperations = 10000;

    // Mostly plausible numbers, with every kind of extreme mixed in.
    float Number(float lo, float hi) {
        const float sign = random() % 2 == 0 ? 1.0f : -1.0f;
        switch (random() % 10) {
        case 0: return kNaN;
        case 1: return sign * kInf;
        case 2: return sign * std::numeric_limits<float>::max();
        case 3: return sign * 1e30f;
        case 4: return std::uniform_real_distribution<float>(-1e5f, 1e5f)(random);
        default: return std::uniform_real_distribution<float>(lo, hi)(random);
        }
    }
    Vec3 Point() { return {Number(-25.0f, 45.0f), Number(-3.0f, 3.0f), Number(-15.0f, 15.0f)}; }

    // On the mesh: in the crowd, standing on a point of the mesh.
    bool OnMesh(const NavAgent& agent) const {
        Vec3 nearest;
        return agent.IsOnMesh() && nav.NearestPoint(agent.Object().Position(), nearest) &&
               glm::distance(nearest, agent.Object().Position()) < 0.01f;
    }

    std::mt19937 random{20261224};
};

TEST_F(HostileNavigationTest, EveryAgentStaysFiniteAndIsBackOnTheMeshWithinASecond) {
    Floor("Floor", {0, 0, 0}, 20.0f, 12.0f);
    Floor("Island", {32, 0, 0}, 6.0f, 6.0f); // joined to nothing
    Obstacle("Wall", 0.0f, 0.0f, {1.0f, 1.5f, 8.0f});
    Obstacle("Box", -6.0f, 3.0f, {2.0f, 1.0f, 2.0f});
    ASSERT_TRUE(builder.Rebuild());
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 6; ++i)
        agents.push_back(&Agent("Walker", {-8.0f + 3.0f * static_cast<float>(i), 0, -4}));

    std::vector<double> offSince(agents.size(), -1.0); // game time each was first seen off the mesh
    double              longestOff = 0.0;
    const auto          check      = [&] {
        const double now = engine.Clock().now;
        for (size_t i = 0; i < agents.size(); ++i) {
            const NavAgent& agent = *agents[i];
            ASSERT_TRUE(IsFinite(agent.Object().Position())) << "agent " << i << " at " << now;
            ASSERT_TRUE(IsFinite(agent.Velocity())) << "agent " << i << " at " << now;
            if (OnMesh(agent)) {
                offSince[i] = -1.0;
                continue;
            }
            if (offSince[i] < 0.0) offSince[i] = now;
            longestOff   = std::max(longestOff, now - offSince[i]);
            const Vec3 p = agent.Object().Position();
            ASSERT_LE(now - offSince[i], 1.0)
                << "agent " << i << " off the mesh at " << p.x << ", " << p.y << ", " << p.z;
        }
    };

    LogCapture log; // the refusals of non-finite values are expected; they must not reach stderr
    for (int op = 0; op < kOperations; ++op) {
        NavAgent& agent = *agents[random() % agents.size()];
        switch (random() % 6) {
        case 0:
        case 1: agent.SetDestination(Point()); break;
        case 2: agent.Teleport(Point()); break;
        case 3: agent.Object().SetPosition(Point()); break; // game code moving the object
        case 4: agent.SetVelocity(Point()); break;
        case 5: agent.ClearDestination(); break;
        }
        // Sometimes several requests in one frame, sometimes a few frames between them.
        for (int frames = static_cast<int>(random() % 4); frames > 0; --frames) {
            engine.Step();
            check();
            if (HasFatalFailure()) return;
        }
    }
    engine.Advance(60);
    check();
    for (const NavAgent* agent : agents) EXPECT_TRUE(OnMesh(*agent));
    RecordProperty("longest_off_mesh_seconds", std::to_string(longestOff));
}

// ---- Rebuilding from the tiles of the build before -------------------------------------------

NavBox Box(const Vec3& center, const Vec3& size, float yawDegrees = 0.0f) {
    NavBox box;
    box.toWorld =
        glm::scale(glm::rotate(glm::translate(Mat4(1.0f), center), glm::radians(yawDegrees), kWorldUp), size);
    box.source = "box";
    return box;
}

// A rebuild copies the tiles whose floors and obstacles did not change and builds the others;
// whatever changed, the mesh is the one a build from nothing makes, byte for byte.
TEST(NavMeshBakeTest, ARebuildCopiesOnlyUnchangedTilesAndEqualsAFreshBuild) {
    NavGeometry geometry;
    for (float z : {0.0f, -16.0f, -32.0f})
        geometry.floors.push_back(Box({0.0f, -0.1f, z}, {16.0f, 0.2f, 16.0f}));
    std::mt19937 rng(5);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 14; ++i) {
        geometry.obstacles.push_back(Box({uniform(-6.0f, 6.0f), 0.6f, uniform(-38.0f, 6.0f)},
                                         {uniform(0.8f, 2.0f), 1.2f, uniform(0.8f, 1.6f)},
                                         uniform(0.0f, 90.0f)));
    }
    NavBuildSettings settings;
    NavBakeCache     cache;
    const auto       fresh = [&] {
        NavBuildStats stats;
        std::string   error;
        NavMeshPtr    mesh = BakeNavMesh(geometry, settings, stats, error);
        EXPECT_TRUE(mesh) << error;
        return mesh ? NavMeshBytes(*mesh) : std::vector<unsigned char>{};
    };
    const auto rebuilt = [&](NavBuildStats& stats) {
        std::string error;
        NavMeshPtr  mesh = BakeNavMesh(geometry, settings, stats, error, &cache);
        EXPECT_TRUE(mesh) << error;
        return mesh ? NavMeshBytes(*mesh) : std::vector<unsigned char>{};
    };
    NavBuildStats first;
    ASSERT_EQ(rebuilt(first), fresh());
    const int tiles = first.tilesBuilt;
    ASSERT_GE(tiles, 4);
    EXPECT_EQ(first.tilesReused, 0);

    enum class Built { None, Some, All };
    struct Change {
        const char*           what;
        std::function<void()> apply;
        Built                 built;
    };
    const Change changes[] = {
        {"nothing", [] {}, Built::None},
        {"a machine bought at one end",
         [&] {
             geometry.obstacles.push_back(Box({-5.0f, 0.6f, -38.0f}, {1.5f, 1.2f, 1.2f}));
         },
         Built::Some},
        {"an obstacle moved by a millionth", [&] { geometry.obstacles.front().toWorld[3][0] += 1e-6f; },
         Built::Some},
        {"the machine taken away again", [&] { geometry.obstacles.pop_back(); }, Built::Some},
        {"a floor grows the extent",
         [&] {
             geometry.floors.push_back(Box({0.0f, -0.1f, -46.0f}, {16.0f, 0.2f, 12.0f}));
         },
         Built::All},
        {"another agent radius", [&] { settings.agentRadius = 0.5f; }, Built::All},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        NavBuildStats stats;
        EXPECT_EQ(rebuilt(stats), fresh());
        const int all = stats.tilesBuilt + stats.tilesReused;
        switch (change.built) {
        case Built::None: EXPECT_EQ(stats.tilesBuilt, 0); break;
        case Built::Some:
            EXPECT_GT(stats.tilesBuilt, 0);
            EXPECT_GT(stats.tilesReused, 0);
            break;
        case Built::All: EXPECT_EQ(stats.tilesBuilt, all); break;
        }
    }
}

// The web build bakes every tile on the calling thread; the mesh is the one several threads
// make, byte for byte, from nothing and through a cache's rebuild alike.
TEST(NavMeshBakeTest, OneThreadBuildsTheSameMeshAsSeveral) {
    NavGeometry geometry;
    for (float z : {0.0f, -16.0f, -32.0f})
        geometry.floors.push_back(Box({0.0f, -0.1f, z}, {16.0f, 0.2f, 16.0f}));
    for (int i = 0; i < 12; ++i) {
        geometry.obstacles.push_back(
            Box({-6.0f + static_cast<float>(i % 4) * 4.0f, 0.6f, 4.0f - static_cast<float>(i) * 3.5f},
                {1.2f, 1.2f, 0.9f}, static_cast<float>(i) * 17.0f));
    }
    const NavBuildSettings settings;
    auto                   bake = [&](int threads, NavBakeCache* cache) {
        SetNavBakeThreads(threads);
        NavBuildStats stats;
        std::string   error;
        NavMeshPtr    mesh = BakeNavMesh(geometry, settings, stats, error, cache);
        SetNavBakeThreads(0);
        EXPECT_TRUE(mesh) << error;
        EXPECT_GE(stats.tilesBuilt + stats.tilesReused, 4) << "several tiles to share out";
        return mesh ? NavMeshBytes(*mesh) : std::vector<unsigned char>{};
    };
    const std::vector<unsigned char> several = bake(8, nullptr);
    ASSERT_FALSE(several.empty());
    EXPECT_EQ(bake(1, nullptr), several);
    NavBakeCache one, many;
    EXPECT_EQ(bake(1, &one), several);
    EXPECT_EQ(bake(8, &many), several);
    geometry.obstacles.push_back(Box({2.0f, 0.6f, -20.0f}, {1.5f, 1.2f, 1.2f}));
    EXPECT_EQ(bake(1, &one), bake(8, &many)) << "a rebuild after a machine is bought";
}

} // namespace
} // namespace gym

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// A process pinned to fewer cores than the machine has builds on as many threads as it may use.
TEST(NavMeshBakeTest, BuildsOnAsManyThreadsAsTheProcessMayUse) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(gym::NavBakeThreads(), std::min(CPU_COUNT(&all), 8));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = gym::NavBakeThreads();
    gym::SetNavBakeThreads(3);
    const int limited = gym::NavBakeThreads();
    gym::SetNavBakeThreads(0);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(limited, 3) << "a limit set by hand is kept";
}
#endif
