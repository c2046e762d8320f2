/*
 * Drives a cashier through small worlds of machines and checks how it picks a payout, walks to it,
 * collects it and returns home. A typical test places machines, starts their payout sequence,
 * builds the nav mesh, waits until the money is shown and only then adds the cashier. From there
 * it steps frames until a state or machine flag changes, and reads the recorded events and log
 * lines. The cases also cover having nothing to collect, the exact collecting distance, losing a
 * payout to the runner and the spread of random choices.
 */
#include "StaffWorld.h"
#include "platform/nav/NavAgent.h"

namespace gym::test {
namespace {

using State = CashierController::State;

const Vec3 kHome{-5, 0, 3};

class CashierTest : public StaffWorld {
protected:
    // A machine whose payout is ready (its customer has just left).
    MachineController& MachineWithPayout(const Vec3& at) {
        MachineController& machine = PlaceMachine("Treadmill", at);
        // Only starts the sequence: the money is not taken as shown on return, so callers run
        // frames until IsMoneyShown() before they rely on it.
        StartSequence(machine, machine.ShowMoney());
        return machine;
    }
    // Meant as a RunUntil condition when several payouts must be up together; an empty list counts
    // as ready.
    bool AllReady(std::initializer_list<MachineController*> machines) {
        for (const MachineController* m : machines) {
            if (!m->IsMoneyShown()) return false;
        }
        return true;
    }
};

TEST_F(CashierTest, WithNothingToCollectItWalksHomeAndWaitsThere) {
    PlaceMachine("Treadmill", {4, 0, -4});
    BuildNavMesh();
    CashierController& cashier = AddCashier(kHome);
    // One frame passes at home before the teleport, and the walk back must still end at kHome
    // rather than at the place it was sent to.
    engine.Step();
    cashier.Object().Get<NavAgent>()->Teleport({6, 0, 6}); // sent away from home
    ASSERT_TRUE(RunUntil([&] { return cashier.CurrentState() == State::MOVINGTOSTARTPOS; }, 1.0));
    EXPECT_TRUE(Running(cashier));
    ASSERT_TRUE(RunUntil([&] { return cashier.CurrentState() == State::SETTINGDESTINATION; }, 10.0));
    EXPECT_LT(Distance(cashier, kHome), 0.5f);
    EXPECT_FALSE(Running(cashier));

    // Waiting at home it looks again every frame, and says so.
    log.Clear();
    engine.Advance(30);
    EXPECT_EQ(cashier.CurrentState(), State::SETTINGDESTINATION);
    // The number logged matches the machines placed, with or without a payout: 1 here, 0 in the
    // next test. Thirty frames give thirty lines because the log was cleared just before.
    EXPECT_EQ(log.Count(LogLevel::Info, "customers.Length: 1"), 30);
}

TEST_F(CashierTest, WithoutMachinesItLooksEveryFrameAndStays) {
    BuildNavMesh();
    CashierController& cashier = AddCashier(kHome);
    engine.Advance(20);
    EXPECT_EQ(cashier.CurrentState(), State::SETTINGDESTINATION);
    EXPECT_EQ(log.Count(LogLevel::Info, "customers.Length: 0"), 20); // its first frame included
}

TEST_F(CashierTest, CollectsTheChosenPayoutLikeTheRunner) {
    MachineController& machine = MachineWithPayout({3, 0, -3});
    BuildNavMesh();
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    // Drops what was raised while the payout was being set up, so the counts below cover the
    // collection alone.
    events.clear();
    CashierController& cashier = AddCashier(kHome);
    ASSERT_TRUE(RunUntil([&] { return cashier.CurrentState() == State::MOVINGTOMONEY; }, 1.0));
    EXPECT_EQ(cashier.CurrentMachine(), &machine);
    EXPECT_EQ(cashier.Target(), machine.Object().Position()) << "the machine itself, not its spot";
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyCollected(); }, 10.0));
    EXPECT_LT(Distance(cashier, machine.Object().Position()), 0.5f);
    // The collected flag is set while the money still shows; the events are counted only after the
    // sequence has hidden it, when every coin has been raised.
    ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 1.0));
    EXPECT_EQ(Raised("OnCollectMoney"), static_cast<int>(machine.money.size()));
    EXPECT_EQ(Raised("OnSpawnCustomer"), 1);
    // The next customer is called last, after all the coins.
    EXPECT_EQ(events.back().name, "OnSpawnCustomer");
    // Nothing left: home again.
    ASSERT_TRUE(RunUntil([&] { return cashier.CurrentState() == State::MOVINGTOSTARTPOS; }, 1.0));
}

// Every machine leaves walkable ground strictly closer than 0.5 to its own position, where the
// cashier walks to collect; so every payout is collected, standing that close to the machine.
class CashierAtEveryMachine : public CashierTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CashierAtEveryMachine, CollectsThePayoutStandingCloserThanHalfAUnit) {
    MachineController& machine = PlaceMachine(GetParam(), {3, 0, -3});
    // Started by hand because MachineWithPayout places only treadmills.
    StartSequence(machine, machine.ShowMoney());
    BuildNavMesh();
    const Vec3 at = machine.Object().Position();
    Vec3       walkable{0.0f};
    ASSERT_TRUE(navigation.NearestPoint(at, walkable));
    // The height is replaced by the machine's own, so only the horizontal gap to the walkable
    // ground counts.
    EXPECT_LT(glm::distance(Vec3(walkable.x, at.y, walkable.z), at), 0.5f)
        << "no walkable point near the machine";
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    CashierController& cashier = AddCashier(kHome);
    float              when    = -1.0f;
    // The callback overwrites `when` as the frames run, leaving the distance at the end of the
    // walk for the check below.
    EXPECT_TRUE(
        RunUntil([&] { return machine.IsMoneyCollected(); }, 15.0, [&] { when = Distance(cashier, at); }))
        << "the cashier stands " << Distance(cashier, at) << " from the machine";
    EXPECT_LT(when, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Machines, CashierAtEveryMachine,
                         ::testing::Values("Treadmill", "KettlebellMachine", "DumbellMachine",
                                           "BackflipMachine", "BarbellMachine", "BoxingMachine"));

// Arrival is tested strictly against 0.5: a cashier that cannot walk (speed 0) placed at the
// distance collects or not.
class CashierReach : public CashierTest, public ::testing::WithParamInterface<float> {};

TEST_P(CashierReach, CollectsOnlyWhenStrictlyCloserThanHalfAUnit) {
    const float        distance = GetParam();
    MachineController& machine  = MachineWithPayout({0, 0, 0});
    BuildNavMesh();
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    CashierController& cashier              = AddCashier(kHome);
    // With no speed the cashier stays where the test puts it, so the distance cannot shrink by
    // walking.
    cashier.Object().Get<NavAgent>()->speed = 0.0f;
    // Lets the cashier run a frame at home first; it is moved next to the machine only afterwards.
    engine.Step();
    // The machine stands at the origin and 0.5 is exact in binary, so the boundary case is tested
    // without rounding.
    cashier.Object().SetPosition(machine.Object().Position() + Vec3(-distance, 0.0f, 0.0f));
    engine.Advance(10);
    EXPECT_EQ(machine.IsMoneyCollected(), distance < 0.5f) << "at " << distance;
}

// The two sides of the limit: 0.5 must not collect, 0.49 must.
INSTANTIATE_TEST_SUITE_P(Distances, CashierReach, ::testing::Values(0.5f, 0.49f));

TEST_F(CashierTest, GivesUpWhenTheRunnerCollectsFirst) {
    MachineController& machine = MachineWithPayout({4, 0, -4});
    BuildNavMesh();
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    CashierController& cashier = AddCashier(kHome);
    ASSERT_TRUE(RunUntil([&] { return cashier.CurrentState() == State::MOVINGTOMONEY; }, 1.0));
    // Ten frames, a sixth of a second, put the cashier on its way but still far from the machine.
    engine.Advance(10);
    StartSequence(machine, machine.HideMoney()); // the runner walks on first
    const Vec3 there = cashier.Object().Position();
    // A single frame must be enough to notice that the payout is gone and drop it.
    engine.Step();
    EXPECT_EQ(cashier.CurrentState(), State::SETTINGDESTINATION);
    EXPECT_FALSE(Running(cashier));
    EXPECT_GT(Distance(cashier, machine.Object().Position()), 1.0f) << "it stopped where it was";
    // Allows for a little movement in the frame in which it stops.
    EXPECT_LT(glm::distance(cashier.Object().Position(), there), 0.2f);
    ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 1.0));
    EXPECT_EQ(Raised("OnSpawnCustomer"), 1) << "collected once";
}

// Repeats the first choice with 200 fixed seeds, so the outcome is the same on each run. An even
// split is 100 each with a standard deviation of about 7, which leaves the bound of 70 some four
// deviations away.
TEST_F(CashierTest, ChoosesEachReadyPayoutAboutEquallyOften) {
    MachineController& left  = MachineWithPayout({-5, 0, -4});
    MachineController& right = MachineWithPayout({5, 0, -4});
    PlaceMachine("Treadmill", {0, 0, -4}); // no payout: never chosen
    BuildNavMesh();
    ASSERT_TRUE(RunUntil([&] { return AllReady({&left, &right}); }, 1.0));
    int chosenLeft = 0, chosenRight = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        Random::Seed(seed);
        CashierController& cashier = AddCashier(kHome);
        // One frame is enough to choose, and far too short to reach a machine, so both payouts are
        // still there for the next seed.
        engine.Step();
        ASSERT_EQ(cashier.CurrentState(), State::MOVINGTOMONEY);
        chosenLeft += cashier.CurrentMachine() == &left ? 1 : 0;
        chosenRight += cashier.CurrentMachine() == &right ? 1 : 0;
        // Removed before the next round, so that one cashier at a time makes a choice.
        Destroy(cashier.Object());
    }
    // A sum of 200 also shows that the machine without a payout was never picked.
    EXPECT_EQ(chosenLeft + chosenRight, 200);
    EXPECT_GT(chosenLeft, 70);
    EXPECT_GT(chosenRight, 70);
}

} // namespace
} // namespace gym::test
