#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlayerWorld.h"
#include "gym/MachineController.h"
#include "platform/anim/ArmRig.h"

namespace gym::player_test {
namespace {

// The pile as "E0 E1 W2": kind and height above the root in drink heights, bottom first.
std::string Layout(const StackManager& stack) {
    const SceneObject& root = *stack.stackRoot.Get();
    std::string        out;
    for (const Ref<SceneObject>& ref : stack.drinkStack) {
        const SceneObject* item = ref.Get();
        if (!item) {
            out += "? ";
            continue;
        }
        const float steps = (item->Position() - root.Position()).y / stack.drinkHeight;
        out += (item->Name() == "EnergyDrink" ? "E" : "W") + std::to_string(std::lround(steps)) + " ";
        EXPECT_EQ(item->Parent(), &root) << item->Name();
        EXPECT_NEAR(steps, std::round(steps), 1e-4) << "items sit whole drink heights apart";
    }
    if (!out.empty()) out.pop_back();
    return out;
}

struct PileCase {
    const char* ops;    // E add energy, W add water, F remove first, L remove last
    const char* layout; // the pile afterwards
};
// How the case reads in test listings.
void PrintTo(const PileCase& c, std::ostream* os) { *os << c.ops; }

class StackManagerTest : public PlayerWorld {};

class StackPile : public PlayerWorld, public ::testing::WithParamInterface<PileCase> {};

TEST_P(StackPile, KeepsEnergyBelowWaterAtWholeDrinkHeights) {
    RunnerRig r = Runner(Vec3(0.0f));
    Frames(1);
    StackManager& s   = *r.stack;
    const ArmRig& rig = *s.rig.Get();
    EXPECT_EQ(rig.Weight(), 0.0f) << "arms hang free at start-up";
    for (const char* op = GetParam().ops; *op; ++op) {
        switch (*op) {
        case 'E': s.AddToStack(); break;
        case 'W': s.AddWaterToStack(); break;
        case 'F': s.RemoveFirst(); break;
        case 'L': s.RemoveLast(); break;
        }
        SCOPED_TRACE(std::string("after ") + *op);
        EXPECT_EQ(s.GetStackCount(), s.nbrenergy + s.nbrwater);
        EXPECT_EQ(rig.Weight(), s.GetStackCount() > 0 ? 1.0f : 0.0f)
            << "the arms are up exactly while carrying";
    }
    EXPECT_EQ(Layout(s), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackPile,
    ::testing::Values(PileCase{"WWE", "E0 W1 W2"},     // a drink goes under the water and lifts it
                      PileCase{"EEWE", "E0 E1 E2 W3"}, // the third drink at 2 heights, the water moves up
                      PileCase{"EWWF", "W0 W1"},       // removing the bottom lowers every item
                      PileCase{"EEL", "E0 E1"},        // no water: nothing to take from the top
                      PileCase{"WF", "W0"},            // no energy drink: nothing to take from the bottom
                      PileCase{"EWFLE", "E0"}));       // emptied, the arms drop, and rise with the next item

TEST_F(StackManagerTest, RemovedItemsVanishInAPuffThatTravelsWithTheCarrierForAQuarterSecond) {
    RunnerRig r = Runner(Vec3(0.0f));
    Frames(1);
    r.stack->AddToStack();
    r.stack->AddWaterToStack();
    const Vec3 top = r.stack->drinkStack.back()->Position();
    r.stack->RemoveLast();
    SceneObject& root = *r.stack->stackRoot.Get();
    ASSERT_EQ(root.ChildCount(), 2u) << "the drink and the puff";
    SceneObject* puff = root.Child(1);
    EXPECT_EQ(puff->Name(), "VanishFX");
    EXPECT_NEAR(glm::distance(puff->Position(), top), 0.0f, 1e-5f);
    const Ref<SceneObject> gone(puff);
    Seconds(0.2);
    EXPECT_TRUE(gone);
    Seconds(0.1);
    EXPECT_FALSE(gone);
}

TEST_F(StackManagerTest, CopiesLaunchedInOneFrameFlyToTheSameSlotAndAdvanceTheIndexAsTheyLand) {
    RunnerRig r = Runner(Vec3(0.0f));
    Machine   m = MakeMachine(scene, Vec3(10.0f, 0.0f, 0.0f));
    Frames(1);
    r.stack->AddToStack();
    r.stack->AddToStack();
    const size_t before = scene.RootCount();
    r.stack->MoveEnergyDrink(*m.controller);
    r.stack->MoveEnergyDrink(*m.controller);
    ASSERT_EQ(scene.RootCount(), before + 2) << "two flying copies; the carried drinks stay";
    SceneObject* a    = scene.Root(before);
    SceneObject* b    = scene.Root(before + 1);
    const Vec3   root = r.stack->stackRoot->Position();
    EXPECT_NEAR(glm::distance(a->Position(), root + kWorldUp * r.stack->drinkHeight), 0.0f, 1e-5f)
        << "the flight starts at the top energy drink";
    EXPECT_EQ(r.stack->GetStackCount(), 2);

    Seconds(0.1);
    EXPECT_NEAR(glm::distance(a->Position(), b->Position()), 0.0f, 1e-5f) << "both aim at slot 0";
    const Ref<SceneObject> flying(a);
    Seconds(0.12);
    EXPECT_FALSE(flying) << "a copy is gone once it lands";
    EXPECT_EQ(m.controller->currentdrinkshowindex, 2);
    EXPECT_TRUE(m.controller->energydrinks[0]->ActiveSelf());
    EXPECT_TRUE(m.controller->energydrinks[1]->ActiveSelf()) << "the second landing fills the next slot";
    EXPECT_FALSE(m.controller->energydrinks[2]->ActiveSelf());
}

TEST_F(StackManagerTest, NoSlotLeftAtTheMachineMeansNothingFlies) {
    RunnerRig r = Runner(Vec3(0.0f));
    Machine   m = MakeMachine(scene, Vec3(10.0f, 0.0f, 0.0f));
    Frames(1);
    r.stack->AddWaterToStack();
    m.controller->currentdrinkshowindex = 3; // overlapping hand-overs ran past the three slots
    const size_t before                 = scene.RootCount();
    r.stack->MoveWaterDrink(*m.controller);
    EXPECT_EQ(scene.RootCount(), before);
    Seconds(0.5);
    EXPECT_EQ(m.controller->currentdrinkshowindex, 3);
}

} // namespace
} // namespace gym::player_test
