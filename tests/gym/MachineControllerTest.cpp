/*
 * Runs a machine's payout and its drink slots on a simulated gym floor and judges them by raised
 * events, counts of active objects and the machine's own fields. The payout tests share one path:
 * a customer is set on the machine, the ShowMoney sequence starts, the engine runs until
 * IsMoneyShown, and a runner inside the machine's volume then claims the piles. The drink tests
 * move the show and hide indices directly and through a customer. Order matters there: the nav
 * mesh is built after the machine is placed and before the customer comes.
 */
#include "GymFloorFixture.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "platform/anim/Animator.h"
#include "platform/assets/FieldCodec.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioBackend.h"

namespace gym::test {
namespace {

// About 14 units from a machine at the origin, so a runner parked here must not count as standing
// on it.
const Vec3 kAway{10.0f, 0.0f, -10.0f};

class MachinePayout : public GymFloorTest {
protected:
    MachinePayout() {
        SceneObject& sound = scene->CreateObject("Sound");
        sound.Add<AudioSource>();
        sound.Add<SoundManager>().moneySound = "coin";
    }

    // A machine whose customer (made from `customerTemplate`) has just left: its payout shows.
    MachineController& MachineWithPayoutShowing(std::string_view customerTemplate) {
        MachineController& machine = PlaceMachine("Treadmill", {0, 0, 0});
        machine.currentcustomer    = Place(customerTemplate, {6, 0, 6});
        // The sequence goes on as the engine steps, so callers must wait for IsMoneyShown before
        // expecting a complete payout. The customer is set first because its kind decides whether
        // the vip piles come out.
        StartSequence(machine, machine.ShowMoney());
        return machine;
    }
    Vec3 InsideVolume(const MachineController& machine) const {
        // The offset is in the machine's own space, so the point follows the machine wherever it
        // is placed.
        return machine.Object().TransformPoint({1.0f, 0.0f, -1.2f});
    }
    // Counts by the label "moneySound", the name of the field, not by the clip "coin" set in the
    // constructor. The cast is unchecked and holds only while the fixture's audio runs on the null
    // backend.
    int MoneyCues() { return static_cast<NullAudioBackend&>(audio.Backend()).LabelCount("moneySound"); }
};

struct PayoutCase {
    const char* customer;
    bool        vip;
    int32_t     moneyHelpShown; // the arrow is hidden again at a collection once it has been shown
};

class CollectingPayout : public MachinePayout, public ::testing::WithParamInterface<PayoutCase> {};

TEST_P(CollectingPayout, RaisesEveryPileInOrderThenAsksForTheNextCustomer) {
    const PayoutCase c = GetParam();
    // Stored before the machine and the runner exist, so whatever reads the flag at their start
    // sees this case's value.
    Store(keys::IS_MONEY_HELP_SHOWN, c.moneyHelpShown);
    MachineController& machine = MachineWithPayoutShowing(c.customer);
    // The runner starts outside, so the payout becomes ready unclaimed and only the later entry
    // can trigger the collection.
    SceneObject&       runner  = AddRunner(kAway);
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    EXPECT_EQ(ActiveCount(machine.vipmoney), c.vip ? static_cast<int>(machine.vipmoney.size()) : 0);

    // Taken while the piles still lie in place. The order, money first and then vipmoney, is the
    // order in which the collection must raise them.
    std::vector<Vec3> expected;
    for (const Ref<SceneObject>& pile : machine.money) expected.push_back(pile->Position());
    if (c.vip) {
        for (const Ref<SceneObject>& pile : machine.vipmoney) expected.push_back(pile->Position());
    }
    // Drops what the set-up raised, so the counts and the last event below belong to the
    // collection alone.
    events.clear();
    runner.SetPosition(InsideVolume(machine));
    // The claim must follow the entry almost at once (0.1), while raising the piles below gets the
    // longer limit of 1.0.
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyCollected(); }, 0.1));
    EXPECT_TRUE(machine.IsMoneyShown()) << "still reported as shown while it is being collected";
    const nlohmann::json state = FieldCodec::WriteAll(machine); // as the driver's get shows it
    EXPECT_EQ(state["isMoneyShown"], true);
    EXPECT_EQ(state["isMoneyCollected"], true);
    EXPECT_EQ(state["isVip"], c.vip);
    ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 1.0));

    EXPECT_EQ(CollectedPositions(), expected);
    ASSERT_FALSE(events.empty());
    // Being last matters: the next customer is asked for only after the piles have been raised,
    // and the payload tells which machine is free.
    EXPECT_EQ(events.back().name, "OnSpawnCustomer");
    EXPECT_EQ(std::get<SceneObject*>(events.back().payload), &machine.Object());
    EXPECT_EQ(Raised("OnSpawnCustomer"), 1);
    EXPECT_EQ(Raised("OnHideMoneyArrow"), c.moneyHelpShown == 1 ? 1 : 0);
    // One cue for the whole payout, however many piles it has.
    EXPECT_EQ(MoneyCues(), 1);
    EXPECT_EQ(ActiveCount(machine.money) + ActiveCount(machine.vipmoney), 0);
    // The collected flag stays set after the piles are gone, so it alone does not tell that a
    // payout is waiting; the shown flag does.
    EXPECT_TRUE(machine.IsMoneyCollected());

    engine.Advance(30); // staying inside collects nothing more
    EXPECT_EQ(Raised("OnSpawnCustomer"), 1);
}

INSTANTIATE_TEST_SUITE_P(Customers, CollectingPayout,
                         ::testing::Values(PayoutCase{"CustomerNormal1", false, 0},
                                           PayoutCase{"CustomerVIP", true, 1},
                                           PayoutCase{"CustomerBodybuilder", false, 1}),
                         [](const ::testing::TestParamInfo<PayoutCase>& param) {
                             // The customer's name becomes the test's name, which must be unique
                             // within the suite: a second case with the same customer would need
                             // another naming scheme.
                             return std::string(param.param.customer);
                         });

TEST_F(MachinePayout, ARunnerStandingOnItCollectsThePayoutOnceItIsReady) {
    MachineController& machine = MachineWithPayoutShowing("CustomerNormal1");
    SceneObject&       runner  = AddRunner(kAway);
    engine.Step(); // the first piles are out, the payout is not ready yet
    ASSERT_FALSE(machine.IsMoneyShown());
    runner.SetPosition(InsideVolume(machine));
    engine.Advance(2);
    EXPECT_FALSE(machine.IsMoneyCollected()) << "nothing to collect while the piles are still coming";
    EXPECT_EQ(Raised("OnCollectMoney"), 0);
    // The frame the payout is ready, the runner standing there claims it, as an entry would.
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    EXPECT_TRUE(machine.IsMoneyCollected());
    ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 1.0));
    // One event for each pile. Events are not cleared in this test, so the counts run from its
    // start.
    EXPECT_EQ(Raised("OnCollectMoney"), static_cast<int>(machine.money.size()));
    EXPECT_EQ(Raised("OnSpawnCustomer"), 1);
    EXPECT_EQ(MoneyCues(), 1);

    // Having walked off, the runner no longer counts as standing there: the next payout waits
    // for it to come back.
    runner.SetPosition(kAway);
    // Lets the engine notice that the runner has left before the second payout begins.
    engine.Advance(3);
    machine.currentcustomer = Place("CustomerNormal1", {6, 0, 6});
    StartSequence(machine, machine.ShowMoney());
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    // Long enough for a wrong claim to show: the payout is ready and the runner is still away.
    engine.Advance(10);
    EXPECT_FALSE(machine.IsMoneyCollected());
    runner.SetPosition(InsideVolume(machine));
    ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 1.0));
    // One from each of the two payouts.
    EXPECT_EQ(Raised("OnSpawnCustomer"), 2);
}

TEST_F(MachinePayout, OnlyTheRunnerCollects) {
    MachineController& machine = MachineWithPayoutShowing("CustomerNormal1");
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 1.0));
    SceneObject& stranger = AddRunner(InsideVolume(machine));
    // Built as a runner and standing in the right place, so the tag is what sets it apart. It is
    // changed before the clock advances, or the payout would be claimed.
    stranger.SetTag("CUSTOMER");
    engine.Advance(10);
    EXPECT_FALSE(machine.IsMoneyCollected());
    EXPECT_EQ(Raised("OnCollectMoney"), 0);
}

// Drink slots: the shared indices, a customer's pickup and indices that run past the slots.
class DrinkSlots : public GymFloorTest {
protected:
    // A customer standing at `machine`, wanting `wanted` drinks of `kind`.
    CustomerController& WaitingCustomer(MachineController& machine, int32_t wanted,
                                        CustomerController::DrinkType kind) {
        CustomerController& customer = PlaceCustomer("CustomerNormal1", {4, 0, 4}, machine, {-6, 0, 6});
        engine.Step();
        // Written after the customer's first step, so values it gives itself on that step cannot
        // replace these.
        customer.nbrdrinks      = wanted;
        customer.startdrinksnbr = wanted;
        customer.drinktype      = kind;
        // Put straight on the workout spot instead of walking there; the next step notices the
        // arrival.
        customer.Object().SetPosition(machine.workoutpos->Position());
        engine.Step();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(customer.IsInPlace());
        return customer;
    }
};

TEST_F(DrinkSlots, ThreeDrinksTakenPutBothIndicesBackAtZero) {
    for (const auto kind : {CustomerController::DrinkType::ENERGY, CustomerController::DrinkType::WATER}) {
        MachineController& machine = PlaceMachine("KettlebellMachine", {0, 0, 0});
        BuildNavMesh();
        const bool          energy   = kind == CustomerController::DrinkType::ENERGY;
        CustomerController& customer = WaitingCustomer(machine, 3, kind);
        const auto&         slots    = energy ? machine.energydrinks : machine.waterdrinks;
        for (int i = 0; i < 3; ++i) {
            // Each round shows one drink and takes one off the customer's wish, so the show index
            // goes 0, 1, 2, 3 and ends equal to the number of drinks on show.
            energy ? machine.ShowEnergyDrink() : machine.ShowWaterDrink();
            customer.RemoveDrink();
        }
        EXPECT_EQ(machine.currentdrinkshowindex, 3);
        EXPECT_EQ(ActiveCount(slots), 3);
        customer.SetHasDrinked();
        ASSERT_TRUE(RunUntil([&] { return customer.Object().Get<Animator>()->GetFlag("kettle"); }, 2.0));
        EXPECT_EQ(ActiveCount(slots), 0);
        // Both indices must return to 0, or the next customer's drinks would start past the last
        // slot.
        EXPECT_EQ(machine.currentdrinkshowindex, 0);
        EXPECT_EQ(machine.currentdrinkhideindex, 0);
        engine.Advance(6); // the last drink lands in the hand
        EXPECT_TRUE((energy ? customer.colabottle : customer.waterbottle)->ActiveSelf());
        EXPECT_FALSE((energy ? customer.waterbottle : customer.colabottle)->ActiveSelf());
        // Both go before the second kind is tried, so that round starts with a new machine and
        // customer at the same places.
        scene->Destroy(machine.Object());
        scene->Destroy(customer.Object());
    }
}

TEST_F(GymFloorTest, EquipmentNamingNoHeldPropIsReportedAndTheRestStillLent) {
    MachineController& machine = PlaceMachine("KettlebellMachine", {0, 0, 0});
    // The first name matches no prop and the second does, so one error line is expected and one
    // prop can still be lent: the active count goes to 0 when lent and to 1 when taken back.
    machine.heldEquipment      = {"racket", "kettlebell"};
    engine.Step();
    EXPECT_NE(ErrorText().find("heldEquipment names \"racket\""), std::string::npos) << ErrorText();
    EXPECT_EQ(ErrorLines(), 1);
    machine.LendEquipment();
    EXPECT_EQ(ActiveCount(machine.equipment), 0);
    machine.TakeBackEquipment();
    EXPECT_EQ(ActiveCount(machine.equipment), 1);
}

TEST_F(DrinkSlots, IndicesPastTheSlotsAreSkipped) {
    MachineController& machine = PlaceMachine("BoxingMachine", {0, 0, 0});
    // The first three calls fill slots 0 to 2; the fourth and fifth find index 3 out of range and
    // leave it there.
    for (int i = 0; i < 5; ++i) machine.ShowEnergyDrink(); // more than there are slots
    EXPECT_EQ(machine.currentdrinkshowindex, 3);
    EXPECT_EQ(ActiveCount(machine.energydrinks), 3);
    // Just below the range, just past it and well past it. A skipped call must leave the index as
    // it was, not clamp it.
    for (const int32_t index : {-1, 3, 7}) {
        machine.currentdrinkshowindex = index;
        machine.currentdrinkhideindex = index;
        machine.ShowWaterDrink();
        machine.HideEnergyDrink();
        machine.HideWaterDrink();
        EXPECT_EQ(machine.currentdrinkshowindex, index);
        EXPECT_EQ(machine.currentdrinkhideindex, index);
    }
    EXPECT_EQ(ActiveCount(machine.energydrinks), 3);
    EXPECT_EQ(ActiveCount(machine.waterdrinks), 0);

    // A machine with a single slot and a customer who wants three: the missing slots are skipped.
    BuildNavMesh();
    // Drops the references to slots 1 and 2, so the count at the end looks at slot 0 alone, still
    // showing its drink from the first loop.
    machine.energydrinks.resize(1);
    machine.currentdrinkshowindex = 0;
    machine.currentdrinkhideindex = 0;
    CustomerController& customer  = WaitingCustomer(machine, 3, CustomerController::DrinkType::ENERGY);
    // Indices out of range on both sides, passed straight to the customer, must do nothing.
    customer.MoveEnergyDrink(machine, 5);
    customer.MoveWaterDrink(machine, -2);
    customer.SetHasDrinked();
    // The customer still gets to its workout although two of its three drinks have no slot, and
    // the skipping reports no error.
    ASSERT_TRUE(RunUntil([&] { return customer.Object().Get<Animator>()->GetFlag("boxing"); }, 2.0));
    EXPECT_EQ(ActiveCount(machine.energydrinks), 0);
    EXPECT_EQ(ErrorLines(), 0) << ErrorText();
}

} // namespace
} // namespace gym::test
