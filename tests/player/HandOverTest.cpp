/*
 * Plays the hand-over of drinks from a runner to a customer at a machine, and checks which kind
 * leaves the pile, how many and how fast. Build sets up the runner, machine and customer and fills
 * the pile at the zones, Wants then sets the order, and putting the runner at the machine starts
 * the hand-over while frames are stepped. Build has to come first, because the other steps use the
 * objects it makes.
 */
#include <vector>

#include <gtest/gtest.h>

#include "PlayerWorld.h"
#include "gym/CustomerController.h"

namespace gym::player_test {
namespace {

using Drink = CustomerController::DrinkType;

// A runner that fills up at a drink zone and a water zone, a machine, and a customer standing
// at the machine, in place and asking for drinks.
class HandOverTest : public PlayerWorld {
protected:
    HandOverTest() {
        SceneObject& speaker = scene.CreateObject("SoundManager");
        speaker.Add<AudioSource>();
        speaker.Add<SoundManager>().stackSound = "pickup";
    }

    // Each place is 8 units from the origin on its own half-axis, so neighbours are about 11.3
    // units apart.
    static constexpr Vec3 kAway{0.0f, 0.0f, -8.0f};
    static constexpr Vec3 kDrinks{-8.0f, 0.0f, 0.0f};
    static constexpr Vec3 kWater{8.0f, 0.0f, 0.0f};
    static constexpr Vec3 kMachine{0.0f, 0.0f, 8.0f};

    void Build(int32_t energy, int32_t water) {
        r = Runner(kAway, [](PlayerController& c) { c.stackdelay = 0.25f; });
        Spawn("DrinkZone", kDrinks);
        Spawn("WaterZone", kWater);
        m                 = MakeMachine(scene, kMachine);
        SceneObject& body = scene.CreateObject("Customer");
        body.SetTag("CUSTOMER");
        // Standing on its own target from the start, the customer has no way to walk before it
        // counts as in place.
        body.SetPosition(m.controller->workoutpos->Position());
        customer         = &body.Add<CustomerController>();
        customer->target = m.controller->workoutpos;
        Frames(1);
        // Energy drinks go in before water, so the bottles end up on top of the pile.
        Fill(kDrinks, energy, [&] { return r.stack->nbrenergy; });
        Fill(kWater, water, [&] { return r.stack->nbrwater; });
    }

    // Fills the pile by standing in a zone, with the carrying limits set so that it stops at the
    // wanted number. Build(2, 1) first allows 2 energy drinks and 0 water, then 2 and 1. Call it
    // with none of that kind carried: the limit adds to what is there, while the loop waits for
    // the total.
    template <class Count>
    void Fill(const Vec3& zone, int32_t wanted, Count count) {
        if (wanted == 0) return;
        r.controller->maxStack      = r.stack->nbrenergy + (zone == kDrinks ? wanted : 0);
        r.controller->maxWaterStack = r.stack->nbrwater + (zone == kWater ? wanted : 0);
        Put(*r.object, zone);
        // Gives up after 600 steps, 10 s at 60 frames per second, so a zone that gives nothing
        // fails the test instead of hanging it.
        for (int i = 0; i < 600 && count() < wanted; ++i) engine.Step();
        ASSERT_EQ(count(), wanted);
        Put(*r.object, kAway);
        Frames(1);
    }

    // Replaces the customer's order. nbrdrinks counts down as drinks arrive, and 0 means served;
    // startdrinksnbr gets the same starting number.
    void Wants(Drink kind, int32_t drinks) {
        ASSERT_TRUE(customer->IsInPlace());
        ASSERT_EQ(m.controller->currentcustomer.Get(), &customer->Object());
        customer->drinktype      = kind;
        customer->nbrdrinks      = drinks;
        customer->startdrinksnbr = drinks;
    }

    // Every drink handed over sounds the hand-over cue (picking up has its own).
    int StackCues() { return static_cast<NullAudioBackend&>(audio.Backend()).LabelCount("dropSound"); }

    RunnerRig           r;
    Machine             m;
    CustomerController* customer = nullptr;
};

TEST_F(HandOverTest, ACustomerWantingMoreThanCarriedGetsWhatThereIsOneEveryFifthOfASecond) {
    Build(2, 1);
    Wants(Drink::ENERGY, 3);
    const int cuesBefore = StackCues();

    Put(*r.object, kMachine);
    std::vector<uint64_t> handedAt;
    // One second leaves time for more than three hand-overs at 0.2 s each, so stopping at two
    // comes from the empty pile and not from the clock.
    for (int i = 0; i < 60; ++i) {
        const int32_t before = customer->nbrdrinks;
        engine.Step();
        if (customer->nbrdrinks < before) handedAt.push_back(engine.Clock().frame);
    }
    ASSERT_EQ(handedAt.size(), 2u);
    EXPECT_EQ(handedAt[1] - handedAt[0], 12u) << "0.2 s at 60 frames per second";
    EXPECT_EQ(customer->nbrdrinks, 1);
    EXPECT_FALSE(customer->HasDrinked()) << "still waiting for its third drink";
    EXPECT_EQ(r.stack->nbrenergy, 0);
    EXPECT_EQ(r.stack->nbrwater, 1) << "the water bottle stays";
    EXPECT_EQ(r.controller->NbrDrinks(), 0);
    EXPECT_EQ(StackCues() - cuesBefore, 2);
    EXPECT_TRUE(m.controller->energydrinks[0]->ActiveSelf());
    EXPECT_TRUE(m.controller->energydrinks[1]->ActiveSelf());
    EXPECT_FALSE(m.controller->energydrinks[2]->ActiveSelf());
    EXPECT_EQ(m.controller->currentdrinkshowindex, 2);

    // A later entry with another drink completes the order, into the third slot.
    Put(*r.object, kAway);
    Frames(1);
    Fill(kDrinks, 1, [&] { return r.stack->nbrenergy; });
    Put(*r.object, kMachine);
    Seconds(0.3);
    EXPECT_TRUE(customer->HasDrinked());
    EXPECT_EQ(customer->nbrdrinks, 0);
    EXPECT_TRUE(m.controller->energydrinks[2]->ActiveSelf());
}

TEST_F(HandOverTest, AWaterCustomerGetsNothingFromARunnerWithEnergyDrinksOnly) {
    Build(2, 0);
    Wants(Drink::WATER, 2);
    const int cuesBefore = StackCues();
    Put(*r.object, kMachine);
    // Long enough for two drinks at 0.2 s apart, so an unchanged order is a refusal and not a
    // delay.
    Seconds(0.5);
    EXPECT_EQ(customer->nbrdrinks, 2);
    EXPECT_EQ(r.stack->nbrenergy, 2);
    EXPECT_EQ(r.controller->NbrDrinks(), 2);
    EXPECT_EQ(StackCues(), cuesBefore);
    EXPECT_EQ(m.controller->currentdrinkshowindex, 0) << "no copy landed";
}

TEST_F(HandOverTest, WaterComesOffTheTopOfThePile) {
    // The two bottles lie above the one energy drink, which must remain in both the pile's and the
    // controller's counts.
    Build(1, 2);
    Wants(Drink::WATER, 2);
    Put(*r.object, kMachine);
    Seconds(0.5);
    EXPECT_TRUE(customer->HasDrinked());
    EXPECT_EQ(r.stack->nbrwater, 0);
    EXPECT_EQ(r.stack->nbrenergy, 1);
    EXPECT_EQ(r.controller->NbrWater(), 0);
    EXPECT_EQ(r.controller->NbrDrinks(), 1);
    EXPECT_TRUE(m.controller->waterdrinks[1]->ActiveSelf());
}

TEST_F(HandOverTest, ASecondEntryDuringAHandOverNeverServesMoreThanWanted) {
    Build(3, 0);
    Wants(Drink::ENERGY, 2);
    Put(*r.object, kMachine);
    Frames(1); // first drink handed over; two more are carried
    ASSERT_EQ(customer->nbrdrinks, 1);
    Put(*r.object, kAway);
    // The second entry has to come before the first hand-over wakes, 12 frames after its first
    // drink, so that both are under way at once.
    Frames(2);
    Put(*r.object, kMachine);
    Frames(1); // the second entry hands over the last wanted drink at once
    ASSERT_TRUE(customer->HasDrinked());
    Seconds(0.6); // the first hand-over wakes to a customer that wants nothing more
    EXPECT_EQ(customer->nbrdrinks, 0);
    // Three carried less two wanted leaves one. If the woken hand-over did not look at the order
    // again, this would be 0 and the order would fall below zero.
    EXPECT_EQ(r.stack->nbrenergy, 1);
    EXPECT_EQ(r.controller->NbrDrinks(), 1);
}

} // namespace
} // namespace gym::player_test
