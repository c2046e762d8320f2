/*
 * Enter and leave notifications of trigger colliders are checked here: who receives them, in which
 * order, and when none may be sent. The tests place zones and runners from the fixture, and the
 * journal components on them write into one shared journal that is compared as a whole.
 * Notifications come out of a physics step, so a move, switch or teleport shows up only after the
 * next StepPhysics. Tests clear the journal once the starting overlaps have settled, and those
 * that build their scene twice also clear the scene between passes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/log/Log.h"

namespace gym::physics_test {
namespace {

class PhysicsTriggers : public PhysicsScene {};

TEST_F(PhysicsTriggers, WalkingThroughAZoneEntersOnceAndLeavesOnceOnBothObjects) {
    SceneObject& zone = Zone("Zone", Vec3(0.0f, 1.0f, 0.0f));
    // A second listener on the same object shows that both are told, in the order they were added.
    // The disabled one on the runner must leave no "off" line in the journal.
    Listen(zone, "zone2");
    SceneObject&    runner = Runner(Vec3(-3.0f, 0.0f, 0.0f));
    TriggerJournal& seen   = Listen(runner, "runner");
    Listen(runner, "off").SetEnabled(false);
    runner.Get<Walker>()->velocity = Vec3(6.0f, 0.0f, 0.0f);

    // The capsule (radius 0.3) reaches the zone's face at x = -1 when its centre passes -1.3.
    float enteredAt = 0.0f;
    float leftAt    = 0.0f;
    // Zero in leftAt means not left yet. The walk from -3 to 1.3 needs about 36 steps of 0.12, so
    // 100 is only a bound that ends the loop if no leave arrives.
    for (int i = 0; i < 100 && leftAt == 0.0f; ++i) {
        // A journal that grew during a step marks the step that sent something; the first such
        // position is the entry, the second the exit.
        const size_t before = journal.size();
        StepPhysics();
        if (journal.size() == before) continue;
        (enteredAt == 0.0f ? enteredAt : leftAt) = runner.Position().x;
    }
    EXPECT_EQ(journal, (Journal{"Zone:enter:Runner", "zone2:enter:Runner", "runner:enter:Zone",
                                "Zone:leave:Runner", "zone2:leave:Runner", "runner:leave:Zone"}));
    EXPECT_GT(enteredAt, -1.3f);
    // A crossing is noticed at the end of the step it happens in, so the runner is at most one
    // step's travel, 6 * 0.02 = 0.12, past the threshold.
    EXPECT_LE(enteredAt, -1.3f + 6.0f * 0.02f + 1e-4f);
    EXPECT_GT(leftAt, 1.3f);
    EXPECT_LE(leftAt, 1.3f + 6.0f * 0.02f + 1e-4f);
    Collider* zoneCollider = zone.Get<Collider>();
    // Both the enter and the leave hand the runner the zone's collider itself.
    EXPECT_EQ(seen.others, (std::vector<Collider*>{zoneCollider, zoneCollider}));
}

// A trigger deep under a carrier follows every move of any object above it, also when nothing
// reads its own world pose in between, and a zone that stays put keeps its overlap.
TEST_F(PhysicsTriggers, ATriggerFollowsItsAncestorsMovesAndAStillOneKeepsItsOverlaps) {
    Zone("Zone", Vec3(0.0f, 1.0f, 0.0f));
    SceneObject& carrier = scene.CreateObject("Carrier");
    SceneObject& arm     = scene.CreateObject("Arm", &carrier);
    SceneObject& hand    = scene.CreateObject("Hand", &arm);
    // The hand starts at x = -6 + 1 = -5 and y = 1, well outside the zone, which spans -1 to 1 in
    // x and 0 to 2 in y.
    carrier.SetPosition(Vec3(-6.0f, 0.0f, 0.0f));
    arm.SetLocalPosition(Vec3(1.0f, 0.0f, 0.0f));
    hand.SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
    auto& c     = hand.Add<Collider>();
    c.shape     = ColliderShape::Box;
    c.size      = Vec3(0.2f);
    c.isTrigger = true;
    StepPhysics();
    EXPECT_TRUE(journal.empty());

    carrier.SetPosition(Vec3(-1.0f, 0.0f, 0.0f)); // the hand at x = 0: inside
    StepPhysics();
    EXPECT_EQ(journal, (Journal{"Zone:enter:Hand"}));
    // Steps in which nothing moves must neither repeat the enter nor lose the overlap.
    for (int i = 0; i < 5; ++i) StepPhysics();
    EXPECT_EQ(journal.size(), 1u);

    // Half a turn about z takes the hand's offset from y = 1 to y = -1. Its box then tops out at
    // -0.9, below the zone's floor at 0, although neither the hand nor the carrier was touched.
    arm.SetLocalRotation(FromEulerDegrees({0.0f, 0.0f, 180.0f})); // the hand swung below the floor
    StepPhysics();
    EXPECT_EQ(journal, (Journal{"Zone:enter:Hand", "Zone:leave:Hand"}));
}

// Switching off ends an overlap without a leave; switching on inside enters at the next step.
struct SwitchCase {
    const char* name;
    bool        zoneSide;    // the zone's side is switched off, else the runner's
    bool        wholeObject; // the object is deactivated, else only its collider disabled
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class PhysicsSwitchedOffInside : public PhysicsScene, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PhysicsSwitchedOffInside, EndsWithoutLeaveAndEntersAgainAtTheNextStep) {
    SceneObject& zone   = Zone("Zone", Vec3(0.0f, 1.0f, 0.0f));
    SceneObject& runner = Runner(Vec3(0.0f));
    // Both sides listen, so a leave sent to the side that stays on would show up in the journal.
    Listen(runner, "runner");
    StepPhysics();
    ASSERT_EQ(journal, (Journal{"Zone:enter:Runner", "runner:enter:Zone"}));

    SceneObject& target   = GetParam().zoneSide ? zone : runner;
    auto         switchTo = [&](bool on) {
        if (GetParam().wholeObject) {
            target.SetActive(on);
        } else {
            target.Get<Collider>()->SetEnabled(on);
        }
    };
    journal.clear();
    switchTo(false);
    StepPhysics(3);
    EXPECT_TRUE(journal.empty());
    // The overlap has to be forgotten, not just kept silent; a remembered one would not count as
    // new when the side is switched on again.
    EXPECT_EQ(physics.OverlapCount(), 0u);

    switchTo(true);
    // Switching on sends nothing by itself; the enter waits for the step.
    EXPECT_TRUE(journal.empty());
    StepPhysics();
    EXPECT_EQ(journal, (Journal{"Zone:enter:Runner", "runner:enter:Zone"}));
}

// The four cases are both sides combined with both ways of switching off.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsSwitchedOffInside,
                         ::testing::Values(SwitchCase{"RunnerObject", false, true},
                                           SwitchCase{"RunnerCollider", false, false},
                                           SwitchCase{"ZoneObject", true, true},
                                           SwitchCase{"ZoneCollider", true, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTriggers, DestroyingEitherSideInsideSendsNoLeave) {
    for (const bool destroyZone : {false, true}) {
        journal.clear();
        SceneObject& zone   = Zone("Zone", Vec3(0.0f, 1.0f, 0.0f));
        SceneObject& runner = Runner(Vec3(0.0f));
        Listen(runner, "runner");
        StepPhysics();
        ASSERT_EQ(journal.size(), 2u);
        Destroy(destroyZone ? zone : runner);
        StepPhysics(2);
        // The two entries are the enters from before the destruction. A third would be a leave
        // told to the survivor.
        EXPECT_EQ(journal.size(), 2u) << "destroyed the " << (destroyZone ? "zone" : "runner");
        EXPECT_EQ(physics.OverlapCount(), 0u);
        // Without this the zone that survives the first pass would greet the second pass's runner
        // too, and the journal would hold more than two entries.
        scene.Clear();
    }
}

// Destroys the object of the other collider as soon as it enters.
class Bouncer : public ComponentOf<Bouncer> {
public:
    static constexpr std::string_view kTypeName = "TestBouncer";
    void                              OnTriggerEnter(Collider& other) override { Destroy(other.Object()); }
};

TEST_F(PhysicsTriggers, AReceiverMayDestroyTheOtherObjectWhileNotificationsAreSent) {
    // The gate spans x from -0.4 to 0 and the later zone from 0.05 to 0.45, so they don't meet
    // each other, while the runner, from -0.3 to 0.3, is in both. The gate is made first, so its
    // enter is sent first.
    SceneObject& gate = Box("Gate", Vec3(-0.2f, 1.0f, 0.0f), Vec3(0.4f, 2.0f, 2.0f), true);
    // The bouncer must be added before the gate's journal. It then destroys the runner before that
    // journal is told, which is why even the gate's own line is missing.
    gate.Add<Bouncer>();
    Listen(gate, "Gate");
    Zone("Later", Vec3(0.25f, 1.0f, 0.0f), Vec3(0.4f, 2.0f, 2.0f)); // entered in the same step
    SceneObject& runner = Runner(Vec3(0.0f));
    Listen(runner, "runner");

    // The message after the check below is evaluated only on failure, so front() is never called
    // on an empty journal.
    StepPhysics(2);
    // The gate's bouncer ran first; nothing was told about the destroyed runner after that.
    EXPECT_TRUE(journal.empty()) << journal.front();
    EXPECT_EQ(physics.OverlapCount(), 0u);
    EXPECT_EQ(scene.FindRoot("Runner"), nullptr);
}

// One jump along x, from one position to another, and what the zone's journal should hold
// afterwards. The mover has no listener, so each notification gives a single line.
struct TeleportCase {
    const char* name;
    float       from;
    float       to;
    bool        withBody;
    Journal     expected;
};
void PrintTo(const TeleportCase& c, std::ostream* os) { *os << c.name; }

class PhysicsTeleports : public PhysicsScene, public ::testing::WithParamInterface<TeleportCase> {};

TEST_P(PhysicsTeleports, AreSeenWhereTheyLandAtTheNextStep) {
    const TeleportCase& c = GetParam();
    Zone("Zone", Vec3(0.0f, 1.0f, 0.0f));
    // The runner stands on its position, while the plain box is centred on it and so is placed at
    // y = 1 to lie at the zone's height.
    SceneObject& mover = c.withBody ? Runner(Vec3(c.from, 0.0f, 0.0f))
                                    : Box("Runner", Vec3(c.from, 1.0f, 0.0f), Vec3(0.5f), false);
    // This step settles the starting position. In the case that starts inside the zone it sends an
    // enter, which the clear then drops.
    StepPhysics();
    journal.clear();

    if (c.withBody) {
        // A move asked for before the teleport is dropped: the body stays where it was put.
        mover.Get<RigidBody>()->MovePosition(Vec3(c.from, 0.0f, 0.0f));
        mover.Get<RigidBody>()->Teleport(Vec3(c.to, 0.0f, 0.0f));
    } else {
        Teleport(mover, Vec3(c.to, 1.0f, 0.0f));
    }
    // The position changes at once, before any step. The same check after the step shows that the
    // earlier move request did not pull the body back.
    EXPECT_FLOAT_EQ(mover.Position().x, c.to);
    StepPhysics();
    EXPECT_EQ(journal, c.expected);
    EXPECT_FLOAT_EQ(mover.Position().x, c.to);
}

// The zone spans x from -1 to 1, so a jump from -5 to 5 crosses it completely. Nothing is expected
// there: only the landing place counts, not the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsTeleports,
    ::testing::Values(TeleportCase{"IntoWithBody", -5.0f, 0.0f, true, {"Zone:enter:Runner"}},
                      TeleportCase{"OutOfWithBody", 0.0f, 5.0f, true, {"Zone:leave:Runner"}},
                      TeleportCase{"StraightThroughWithBody", -5.0f, 5.0f, true, {}},
                      TeleportCase{"IntoWithoutBody", -5.0f, 0.0f, false, {"Zone:enter:Runner"}},
                      TeleportCase{"StraightThroughWithoutBody", -5.0f, 5.0f, false, {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTriggers, ZonesEnteredInOneStepAreReportedInTheirCreationOrder) {
    // Both creation orders are tried with the same names and positions, so neither the names nor
    // the places can explain the order of the reports.
    for (const bool bFirst : {true, false}) {
        journal.clear();
        if (bFirst) {
            Zone("B", Vec3(0.0f, 1.0f, 0.0f));
            Zone("A", Vec3(0.5f, 1.0f, 0.0f));
        } else {
            Zone("A", Vec3(0.5f, 1.0f, 0.0f));
            Zone("B", Vec3(0.0f, 1.0f, 0.0f));
        }
        SceneObject& runner = Runner(Vec3(-5.0f, 0.0f, 0.0f));
        Listen(runner, "runner");
        StepPhysics();
        journal.clear(); // the two zones overlap each other
        // At 0.2 the runner covers -0.1 to 0.5, inside both zones, which span -1 to 1 and -0.5 to
        // 1.5.
        runner.Get<RigidBody>()->Teleport(Vec3(0.2f, 0.0f, 0.0f));
        StepPhysics();
        // Reports go pair by pair: both sides of the first zone's overlap are told before anything
        // is sent about the second zone.
        const Journal expected =
            bFirst ? Journal{"B:enter:Runner", "runner:enter:B", "A:enter:Runner", "runner:enter:A"}
                   : Journal{"A:enter:Runner", "runner:enter:A", "B:enter:Runner", "runner:enter:B"};
        EXPECT_EQ(journal, expected);
        scene.Clear();
    }
}

TEST_F(PhysicsTriggers, SteppingFromOneZoneIntoTheNextLeavesBeforeEntering) {
    Zone("Water", Vec3(2.2f, 1.0f, 0.0f)); // made first, entered second
    Zone("Drink", Vec3(0.0f, 1.0f, 0.0f));
    SceneObject& runner = Runner(Vec3(0.0f));
    StepPhysics();
    journal.clear();
    // Water spans 1.2 to 3.2 and Drink -1 to 1, so this one jump both leaves and enters. By
    // creation order alone Water would be reported first; the expected journal shows that leaves
    // go ahead of enters.
    runner.Get<RigidBody>()->Teleport(Vec3(2.2f, 0.0f, 0.0f));
    StepPhysics();
    EXPECT_EQ(journal, (Journal{"Drink:leave:Runner", "Water:enter:Runner"}));
}

TEST_F(PhysicsTriggers, TriggersMeetTriggersButNotPartsOfTheirOwnBody) {
    Zone("Machine", Vec3(0.0f, 1.0f, 0.0f));
    // Neither the machine nor the customer has a rigid body, so two triggers meet without one.
    SceneObject& customer = Box("Customer", Vec3(0.5f, 1.0f, 0.0f), Vec3(0.5f), true); // a trigger too
    Listen(customer, "customer");
    SceneObject& runner             = Runner(Vec3(5.0f, 0.0f, 0.0f));
    SceneObject& hands              = scene.CreateObject("Hands", &runner);
    hands.Add<Collider>().isTrigger = true; // part of the runner's body, overlaps its capsule
    // The runner stands far from the machine, so a line from this listener could only come from
    // its own hands.
    Listen(runner, "runner");
    StepPhysics();
    EXPECT_EQ(journal, (Journal{"Machine:enter:Customer", "customer:enter:Machine"}));
}

// The fixture installs the physics world before it makes a scene, so this test builds its own
// engine to do it the other way round.
TEST(PhysicsInstalledLate, TakesOverTheCollidersAlreadyActive) {
    Journal      journal;
    Engine       engine;
    Scene&       scene             = engine.NewScene("Late");
    SceneObject& zone              = scene.CreateObject("Zone");
    zone.Add<Collider>().isTrigger = true;
    auto& seen                     = zone.Add<TriggerJournal>();
    seen.journal                   = &journal;
    seen.label                     = "Zone";
    scene.CreateObject("Runner").Add<Collider>();
    // These frames run with no physics world, so the colliders are active before anything can
    // register them.
    engine.Advance(3);

    PhysicsWorld physics;
    engine.AddSystem(physics);
    // The overlap existed before the world was installed, yet it is reported as a normal enter.
    engine.Advance(2);
    EXPECT_EQ(physics.ColliderCount(), 2u);
    EXPECT_EQ(journal, (Journal{"Zone:enter:Runner"}));
}

TEST_F(PhysicsTriggers, ADeclaredColliderWithBadSizesIsReportedOnce) {
    LogCapture   log;
    SceneObject& broken = Box("Broken", Vec3(0.0f), Vec3(1.0f), true);
    // The radius is changed while the collider is off. Enabling it and then reactivating the
    // object brings it back twice, but the error may be logged only once. The shape is a box, so
    // the radius is checked even where the shape has no use for it.
    broken.Get<Collider>()->SetEnabled(false);
    broken.Get<Collider>()->radius = -2.0f;
    broken.Get<Collider>()->SetEnabled(true);
    broken.SetActive(false);
    broken.SetActive(true);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "Collider on \"Broken\": radius is -2 (sizes must be finite and >= 0; read as 0)"),
              1);
}

TEST_F(PhysicsTriggers, ShapesBeyondReasonNeitherBreakTheStepNorGoUnreported) {
    LogCapture log;
    // A side of 1e30 covers far too many cells to visit one by one, so the step has to handle such
    // a shape another way to finish at all.
    Zone("Huge", Vec3(0.0f), Vec3(1e30f));
    // 3e38 is still a finite float, just under the largest of about 3.4e38, while the next box has
    // a NaN position. Neither may reach the journal of the huge zone, which ends at 5e29.
    Box("Far", Vec3(3e38f, 0.0f, 0.0f), Vec3(1.0f), true);
    Box("Lost", Vec3(std::nanf(""), 0.0f, 0.0f), Vec3(1.0f), true);
    Runner(Vec3(0.0f));
    StepPhysics(2);
    EXPECT_EQ(journal, (Journal{"Huge:enter:Runner"}));
    EXPECT_TRUE(log.Contains("Collider on \"Lost\": its world shape is not finite"));
}

} // namespace
} // namespace gym::physics_test
