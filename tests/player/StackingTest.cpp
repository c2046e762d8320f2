/*
 * Times how the runner picks up items in the supply zones, using the DrinkZone and WaterZone
 * templates. A step raises NbrDrinks when it begins, fills the bar over stackdelay seconds and
 * only then adds to the stack, so the tests watch the two counts separately. Leaving midway has to
 * undo the first count. Most tests override stackdelay before start-up to get round numbers, and
 * wait out the start-up delay away from the zone before teleporting the runner in.
 */
#include <gtest/gtest.h>

#include "PlayerWorld.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"

namespace gym::player_test {
namespace {

class StackingTest : public PlayerWorld {
protected:
    // Runs frames until `done` holds (at most `limit` seconds); the game time it first held.
    template <class Done>
    double Until(Done done, double limit = 30.0) {
        // The deadline is in game time, so it does not depend on how fast the test runs. A
        // condition that already holds returns the current time without a step.
        const double end = Now() + limit;
        while (!done() && Now() < end) engine.Step();
        // The condition is evaluated again here, so it must have no side effects. A timeout gives
        // -1, which fails the callers' time comparisons.
        return done() ? Now() : -1.0;
    }
};

struct RateCase {
    const char* name;
    bool        chargeSpeedBought; // the pick-up speed upgrade arrives as an event
    double      share;             // seconds per item, as a share of the runner's stackdelay
};

class StackingRate : public StackingTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(StackingRate, OneItemPerStepWhileTheRunnerStaysInTheZone) {
    const RateCase c       = GetParam();
    RunnerRig      r       = Runner(Vec3(0.0f, 0.0f, -6.0f));
    // Read before the upgrade event is raised, so the share applies to the unmodified delay.
    const double   perItem = c.share * r.controller->stackdelay; // the template's pace
    Spawn("DrinkZone", Vec3(0.0f));
    // With a share of 0.5, two items take one full stackdelay, so this wait outlasts the start-up
    // delay in both cases.
    Seconds(2.0 * perItem + 1.0); // long after start-up: entering starts the first step at once
    if (c.chargeSpeedBought) EventManager::OnUpgradePlayerChargeSpeed().Raise();
    Put(*r.object, Vec3(0.0f));
    const double entered = Now();

    const double first = Until([&] { return r.controller->NbrDrinks() == 1; });
    EXPECT_NEAR(first - entered, 0.0, 1.5 / 60.0) << "the first step begins on entering";
    EXPECT_EQ(r.stack->GetStackCount(), 0) << "counted at once, carried once the bar is full";

    for (int item = 1; item <= 3; ++item) {
        SCOPED_TRACE(item);
        const double arrived = Until([&] { return r.stack->GetStackCount() == item; });
        // The allowance grows with the item because each step may end a little late: the third may
        // be 4.5 frames, or 0.075 seconds, behind. The next check rules out any item arriving
        // early.
        EXPECT_NEAR(arrived - entered, item * perItem, item * 1.5 / 60.0) << "a frame late per step at most";
        EXPECT_GE(arrived - entered, item * perItem);
    }
    // Three items fill the stack, so no fourth step begins and the bar stays empty.
    EXPECT_NEAR(r.bar->FillAmount(), 0.0f, 1e-6f);
}

// Google Test builds the test names from these strings, so they must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Speeds, StackingRate,
                         ::testing::Values(RateCase{"Default", false, 1.0},
                                           RateCase{"ChargeSpeed", true, 0.5}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StackingTest, TheFirstStepWaitsAStackDelayAfterStartUpAndTheBarShowsTheStep) {
    RunnerRig r = Runner(Vec3(0.0f), [](PlayerController& c) { c.stackdelay = 5.0f; });
    Spawn("DrinkZone", Vec3(0.0f));
    Frames(1); // start-up, and the runner stands in the zone from the first physics step
    const double startUp = Now();
    const double first   = Until([&] { return r.controller->NbrDrinks() == 1; });
    EXPECT_GT(first - startUp, 5.0);
    EXPECT_LT(first - startUp, 5.0 + 1.5 / 60.0);
    // Half of the five-second step has passed, so the bar reads 0.5. The tolerance of 0.02 is 0.1
    // seconds, or six frames.
    Seconds(2.5);
    EXPECT_NEAR(r.bar->FillAmount(), 0.5f, 0.02f);
}

TEST_F(StackingTest, AtCapacityStackingStopsAndTheLabelShowsUntilTheRunnerLeaves) {
    RunnerRig r = Runner(Vec3(0.0f, 0.0f, -6.0f), [](PlayerController& c) { c.stackdelay = 0.5f; });
    Spawn("DrinkZone", Vec3(0.0f));
    Spawn("WaterZone", Vec3(6.0f, 0.0f, 0.0f));
    Seconds(1.0);
    Put(*r.object, Vec3(0.0f));
    // Steps of 0.5 seconds land at about 0.5 and 1.0, so two drinks are carried at 1.2 and the
    // third arrives before 1.7.
    Seconds(1.2);
    EXPECT_EQ(r.stack->nbrenergy, 2);
    EXPECT_FALSE(r.maxText->ActiveSelf());
    Seconds(0.5);
    EXPECT_EQ(r.stack->nbrenergy, 3);
    EXPECT_TRUE(r.maxText->ActiveSelf()) << "shown by the step that fills the stack";
    // Long enough for six more steps, had stacking not stopped at three.
    Seconds(3.0);
    EXPECT_EQ(r.controller->NbrDrinks(), 3);
    EXPECT_EQ(r.stack->nbrenergy, 3);

    // Full of energy drinks, the runner still picks up water bottles.
    Put(*r.object, Vec3(6.0f, 0.0f, 0.0f));
    Frames(1);
    EXPECT_FALSE(r.maxText->ActiveSelf()) << "hidden on leaving the zone";
    // Two water steps fit into this time, which shows that the full energy count does not block
    // water and that no new start-up delay applies.
    Seconds(1.1);
    EXPECT_EQ(r.stack->nbrwater, 2);
    EXPECT_EQ(r.stack->nbrenergy, 3);
}

struct LeaveCase {
    const char* name;
    int         framesIntoStep; // 0: in the physics step right after the step began, bar still empty
};

class LeavingMidStep : public StackingTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingMidStep, TakesTheCountedItemBackAndAddsNothing) {
    RunnerRig r = Runner(Vec3(0.0f, 0.0f, -6.0f), [](PlayerController& c) { c.stackdelay = 1.0f; });
    Spawn("DrinkZone", Vec3(0.0f));
    // Outlasts the one-second start-up delay, so the step begins on entering.
    Seconds(1.5);
    Put(*r.object, Vec3(0.0f));
    ASSERT_GT(Until([&] { return r.controller->NbrDrinks() == 1; }), 0.0);
    Frames(GetParam().framesIntoStep);
    // Compares two truth values, so one line covers both cases: still empty after 0 frames, partly
    // filled after 30.
    EXPECT_EQ(r.bar->FillAmount() > 0.0f, GetParam().framesIntoStep > 0);

    Put(*r.object, Vec3(0.0f, 0.0f, -6.0f));
    Frames(1); // the leave is seen in this frame's physics step
    EXPECT_EQ(r.controller->NbrDrinks(), 0);
    EXPECT_EQ(r.controller->CurrentState(), PlayerController::State::PATROLLING);
    EXPECT_EQ(r.bar->FillAmount(), 0.0f);
    // Twice the length of a step, so one left running would have delivered its drink by now.
    Seconds(2.0);
    EXPECT_EQ(r.stack->GetStackCount(), 0) << "the abandoned step adds nothing";

    // The capacity is whole: back in the zone the runner fills all three places.
    Put(*r.object, Vec3(0.0f));
    // Three one-second steps plus 0.2 seconds for frame lateness. Had the abandoned item stayed
    // counted, only two more would fit and nbrenergy would stop at 2.
    Seconds(3.2);
    EXPECT_EQ(r.stack->nbrenergy, 3);
    EXPECT_TRUE(r.maxText->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Moments, LeavingMidStep,
                         ::testing::Values(LeaveCase{"InTheFrameItBegan", 0}, LeaveCase{"HalfWay", 30}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StackingTest, TheBarShowsOnlyWhileTheRunnerStandsInASupplyZone) {
    RunnerRig r = Runner(Vec3(0.0f, 0.0f, -6.0f));
    Spawn("DrinkZone", Vec3(0.0f));
    Spawn("WaterZone", Vec3(6.0f, 0.0f, 0.0f));
    Frames(2);
    EXPECT_FALSE(r.plate->ActiveSelf()) << "no empty plate over the runner at start";
    Put(*r.object, Vec3(0.0f));
    Frames(2);
    EXPECT_TRUE(r.plate->ActiveSelf()) << "in the drink zone";
    // One teleport causes both a leave and an entry, and the leave must not end up hiding the
    // plate.
    Put(*r.object, Vec3(6.0f, 0.0f, 0.0f));
    Frames(2);
    EXPECT_TRUE(r.plate->ActiveSelf()) << "from one zone straight into the other";
    Put(*r.object, Vec3(0.0f, 0.0f, -6.0f));
    Frames(2);
    EXPECT_FALSE(r.plate->ActiveSelf()) << "out of the zones";
}

TEST_F(StackingTest, BoughtUpgradesApplyAtStartUpOnTopOfTheSceneValues) {
    // Stored before the start-up frame, which is when the runner applies them. One capacity
    // purchase lifts both limits to 5, and the charge speed halves the delay set below from 4 to 2
    // seconds.
    Store(keys::YOURCAPACITY, 1);
    Store(keys::CHARGESPEED, 1);
    RunnerRig r = Runner(Vec3(0.0f), [](PlayerController& c) { c.stackdelay = 4.0f; });
    Frames(1);
    EXPECT_EQ(r.controller->maxStack, 5);
    EXPECT_EQ(r.controller->maxWaterStack, 5);
    EXPECT_FLOAT_EQ(r.controller->stackdelay, 2.0f);
}

} // namespace
} // namespace gym::player_test
