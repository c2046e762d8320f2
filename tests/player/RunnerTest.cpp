/*
 * Plays the runner through whole engine frames and checks where it stands, which way it faces,
 * which clip plays, which events it raises and which help flags it stores. Input comes in three
 * ways: a scripted stick, a teleport into or out of a trigger volume, and level or shop events
 * raised by hand. The tests build the runner and any zones first, then run one frame for start-up
 * before they act. Further frames follow before most results are read, because volumes are noticed
 * in the physics step and the stick is read per frame.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "PlayerWorld.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/input/Input.h"

namespace gym::player_test {
namespace {

class RunnerTest : public PlayerWorld {
protected:
    // The stick script is set through a static call and not on an object of this fixture, so it is
    // centred here to keep one test's push from steering the runner in the next.
    ~RunnerTest() override { Input::ScriptJoystick(0.0f, 0.0f); }

    // Counts only what is raised after its OnActivate has subscribed, so tests create it before
    // the frames that send the events.
    EventCounter& Counter() { return scene.CreateObject("Counter").Add<EventCounter>(); }
};

TEST_F(RunnerTest, AtRestTheRunnerStandsStillWithNoVelocityAndDoesNotRun) {
    RunnerRig r = Runner(Vec3(1.0f, 0.0f, 2.0f));
    Frames(1);
    // Set after the start-up frame, so it is the running controller that has to clear it. Kept for
    // the second that follows, this velocity would carry the runner 3 units along x.
    r.body->velocity = Vec3(3.0f, 0.0f, 0.0f); // left over from anything
    Seconds(1.0);
    EXPECT_EQ(r.object->Position(), Vec3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(r.body->velocity, Vec3(0.0f));
    EXPECT_FALSE(r.animator->GetFlag("run"));
    EXPECT_EQ(r.animator->CurrentClip(), "idle");
}

struct StickCase {
    // Deflection along world x and world z.
    float h, v;
    float speedPart; // of speedMover
};
// How the case reads in test listings.
void PrintTo(const StickCase& c, std::ostream* os) { *os << "stick " << c.h << " " << c.v; }

class RunnerSteering : public RunnerTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(RunnerSteering, MovesAlongTheDeflectionFacingItAtMostAtSpeedMover) {
    const StickCase c = GetParam();
    RunnerRig       r = Runner(Vec3(0.0f));
    Frames(1);
    Input::ScriptJoystick(c.h, c.v);
    Frames(1); // the stick reads the script from this frame on
    // Measured from here, the 60 frames last exactly one second, so the distance moved equals the
    // speed. Half deflection must cover half of speedMover.
    const Vec3 from = r.object->Position();
    Frames(60);
    const Vec3  moved     = r.object->Position() - from;
    const float expected  = r.controller->speedMover * c.speedPart; // per second
    // Normalised so that only the heading is compared: the full diagonal (1, 1) becomes about
    // (0.71, 0, 0.71). The length of the move is checked separately against the speed.
    const Vec3  direction = glm::normalize(Vec3(c.h, 0.0f, c.v));
    EXPECT_NEAR(glm::length(moved), expected, 1e-3f);
    EXPECT_NEAR(glm::dot(glm::normalize(moved), direction), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(r.object->Forward(), direction), 1.0f, 1e-5f)
        << "turned at once to the travel direction";
    EXPECT_TRUE(r.animator->GetFlag("run"));
    EXPECT_EQ(r.animator->CurrentClip(), "run");
}

INSTANTIATE_TEST_SUITE_P(Sticks, RunnerSteering,
                         ::testing::Values(StickCase{1.0f, 1.0f, 1.0f},   // full diagonal: not faster
                                           StickCase{0.0f, 1.0f, 1.0f},   // up is +z
                                           StickCase{-1.0f, 0.0f, 1.0f},  // left is -x
                                           StickCase{0.5f, 0.0f, 0.5f})); // half deflection, half speed

TEST_F(RunnerTest, TheUpgradeZoneOpensTheShopAndHoldsTheRunnerUntilItCloses) {
    EventCounter& events = Counter();
    RunnerRig     r      = Runner(Vec3(0.0f, 0.0f, -4.0f));
    // The box reaches from z = -1.5 to 1.5, so the runner starts outside it at z = -4 and walks in
    // along +z.
    Volume("UPGRADEZONE", Vec3(0.0f));
    Frames(1);
    Input::ScriptJoystick(0.0f, 1.0f);
    double entered = -1.0;
    // Stepping singly stops on the very frame the upgrade state appears, so the checks below see
    // the halt at once. After 120 frames, two seconds, the loop gives up and entered stays at -1.
    for (int i = 0; i < 120 && entered < 0.0; ++i) {
        engine.Step();
        if (r.controller->IsUpgrading()) entered = Now();
    }
    ASSERT_GT(entered, 0.0);
    EXPECT_EQ(events.showUpgradeView, 1);
    EXPECT_EQ(r.body->velocity, Vec3(0.0f));
    EXPECT_FALSE(r.animator->GetFlag("run"));
    const Vec3 held = r.object->Position();
    Seconds(1.0);
    EXPECT_EQ(r.object->Position(), held) << "still, with the stick pushed";

    // The stick is still scripted forward, so this event alone has to set the runner moving again.
    EventManager::OnHideUpgradeView().Raise();
    Seconds(0.5);
    EXPECT_GT(r.object->Position().z, held.z + 1.0f);
    EXPECT_EQ(events.showUpgradeView, 1) << "the shop opens again only on a new entry";
}

TEST_F(RunnerTest, AfterTheLevelIsWonTheRunnerTurnsToTheCameraDancesAndIgnoresTheStick) {
    RunnerRig r = Runner(Vec3(0.0f));
    Frames(1);
    Input::ScriptJoystick(1.0f, 0.0f);
    Frames(10);
    EventManager::OnLevelSuccess().Raise();
    // Read right after the raise with no frame between, so even one more frame of movement would
    // fail the comparison below.
    const Vec3 stopped = r.object->Position();
    Seconds(0.5);
    Frames(1);
    // A yaw of 180 degrees faces -z, away from the stick's up direction.
    EXPECT_NEAR(ToEulerDegrees(r.object->Rotation()).y, 180.0f, 0.01f);
    EXPECT_EQ(r.object->Position(), stopped);
    EXPECT_TRUE(r.animator->GetFlag("dance"));
    EXPECT_FALSE(r.animator->GetFlag("run"));
    EXPECT_EQ(r.animator->CurrentClip(), "dance");
}

TEST_F(RunnerTest, AfterTheLevelIsLostTheRunnerIsSadAndStaysPut) {
    RunnerRig r = Runner(Vec3(0.0f));
    Frames(1);
    EventManager::OnLevelFail().Raise();
    Input::ScriptJoystick(0.0f, 1.0f);
    Seconds(0.5);
    EXPECT_EQ(r.object->Position(), Vec3(0.0f));
    EXPECT_EQ(r.animator->CurrentClip(), "sad");
}

TEST_F(RunnerTest, EnteringAZoneMarksItOnTheFloorWithAFlatRingForThreeSeconds) {
    RunnerRig r = Runner(Vec3(0.0f, 0.0f, -8.0f));
    // The zone is raised to y = 0.5 so that the ring's expected height of 0 proves it lies on the
    // floor and not at the zone's own height.
    Volume("WATERZONE", Vec3(4.0f, 0.5f, 2.0f));
    Frames(1);
    Put(*r.object, Vec3(4.0f, 0.0f, 2.0f));
    Frames(1);
    SceneObject* fx = scene.FindRoot("ZoneFX");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->Position(), Vec3(4.0f, 0.0f, 2.0f));
    EXPECT_NEAR(ToEulerDegrees(fx->Rotation()).x, 270.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(fx->Child(0)->Up(), kWorldUp), 1.0f, 1e-5f) << "the ring lies on the floor";
    // The Ref turns empty when the object is destroyed, while the raw pointer would be left
    // dangling. It is tested after 2.9 and 3.1 seconds, on both sides of the three-second life.
    const Ref<SceneObject> ring(fx);
    Seconds(2.9);
    EXPECT_TRUE(ring);
    Seconds(0.2);
    EXPECT_FALSE(ring);
}

// One-time help steps: the first entry raises the step and stores its flag; later entries and
// later level loads stay quiet.
struct HelpCase {
    const char* tag;
    // A pointer to member lets each case name the counter it expects to move.
    int EventCounter::*count;
    StoredKey          flag;
};
// How the case reads in test listings.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.tag; }

class RunnerHelp : public RunnerTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(RunnerHelp, TheFirstEntryRaisesTheHelpStepOnce) {
    const HelpCase c      = GetParam();
    EventCounter&  events = Counter();
    RunnerRig      r      = Runner(Vec3(0.0f, 0.0f, -8.0f));
    Volume(c.tag, Vec3(0.0f));
    Frames(1);
    // The second visit is what proves the step is raised once: without the stored flag the count
    // would reach 2.
    for (int visit = 0; visit < 2; ++visit) {
        Put(*r.object, Vec3(0.0f));
        Frames(2);
        Put(*r.object, Vec3(0.0f, 0.0f, -8.0f));
        Frames(2);
        // In the UPGRADEZONE case the visit opens the shop, which holds the runner until this
        // event, so it is closed before the next visit.
        EventManager::OnHideUpgradeView().Raise();
    }
    EXPECT_EQ(events.*c.count, 1);
    EXPECT_EQ(Load(c.flag), 1);
}

// WATERZONE appears twice because entering and leaving are separate help steps, each with its own
// event and flag.
INSTANTIATE_TEST_SUITE_P(
    Zones, RunnerHelp,
    ::testing::Values(
        HelpCase{"DRINKZONE", &EventCounter::hideDrinkZoneArrow, keys::IS_DRINK_ARROW_HELP_SHOWN},
        HelpCase{"WATERZONE", &EventCounter::hideWaterZoneArrow, keys::IS_WATER_ARROW_HELP_SHOWN},
        HelpCase{"UPGRADEZONE", &EventCounter::hideUpgradeZoneArrow, keys::IS_UPGRADE_ARROW_HELP_SHOWN},
        // leaving a supply zone for the first time points at the first machine
        HelpCase{"WATERZONE", &EventCounter::showTreadmillArrow, keys::IS_TREADMILL_ARROW_HELP_SHOWN}));

TEST_F(RunnerTest, TheMachineArrowHidesOnEveryMachineEntryOnceItWasShown) {
    EventCounter& events = Counter();
    RunnerRig     r      = Runner(Vec3(0.0f, 0.0f, -8.0f));
    Volume("WORKOUTZONE", Vec3(0.0f));
    Volume("DRINKZONE", Vec3(8.0f, 0.0f, 0.0f));
    Frames(1);
    // Each visit ends at z = -8, outside both volumes, so the next one counts as a new entry.
    const auto visit = [&](const Vec3& at) {
        Put(*r.object, at);
        Frames(2);
        Put(*r.object, Vec3(0.0f, 0.0f, -8.0f));
        Frames(2);
    };
    visit(Vec3(0.0f));
    EXPECT_EQ(events.hideTreadmillArrow, 0) << "not shown yet";
    visit(Vec3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(events.showTreadmillArrow, 1);
    // Unlike the one-time steps, hiding is raised on each of these two entries, giving 2. The
    // visit before the arrow was shown added nothing.
    visit(Vec3(0.0f));
    visit(Vec3(0.0f));
    EXPECT_EQ(events.hideTreadmillArrow, 2);
    EXPECT_EQ(Load(keys::IS_TREADMILL_ARROW_HELP_SHOWN), 1);
}

} // namespace
} // namespace gym::player_test
