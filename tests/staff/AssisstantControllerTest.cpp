#include "StaffWorld.h"

namespace gym::test {
namespace {

using State     = AssisstantController::State;
using DrinkType = CustomerController::DrinkType;

const Vec3 kDrinkZone{-6, 0, 4};
const Vec3 kWaterZone{6, 0, 4};
const Vec3 kHome{0, 0, 5};

class AssistantTest : public StaffWorld {
protected:
    void SetUp() override {
        StaffWorld::SetUp();
        AddZone("DRINKZONE", kDrinkZone);
        AddZone("WATERZONE", kWaterZone);
        machine = &PlaceMachine("Treadmill", {0, 0, 0});
        BuildNavMesh();
    }

    // Runs until the assistant has loaded up and is on its way to a customer.
    void LoadAndChoose(AssisstantController& a) {
        ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::MOVINGTOCUSTOMER; }, 60.0))
            << "state " << static_cast<int>(a.CurrentState());
    }

    MachineController* machine = nullptr;
};

TEST_F(AssistantTest, ServesTwoOfItsThreeDrinksThenRefillsAndGoesHome) {
    CustomerController&   customer = WaitingCustomer(*machine, 2, DrinkType::ENERGY);
    AssisstantController& a        = AddAssistant(kHome);
    const double          born     = Now();

    // The first pick-up begins no sooner than one delay after start-up.
    ASSERT_TRUE(RunUntil([&] { return a.NbrDrinks() > 0; }, 5.0));
    EXPECT_GT(Now() - born, 1.0);
    EXPECT_EQ(a.CurrentState(), State::STACKING);
    EXPECT_LT(Distance(a, kDrinkZone), 0.5f);

    LoadAndChoose(a);
    StackManager& stack = StackOf(a);
    EXPECT_EQ(stack.nbrenergy, 3);
    EXPECT_EQ(stack.nbrwater, 3);
    EXPECT_EQ(log.Count(LogLevel::Info, "maxStack maxStack"), 1);
    EXPECT_EQ(a.CurrentCustomer(), &customer);

    // Two drinks fly, 0.2 s apart; the assistant keeps the third.
    std::vector<double> handedAt;
    int                 carried = stack.nbrenergy;
    auto                watch   = [&] {
        CountFlights();
        if (stack.nbrenergy < carried) handedAt.push_back(Now());
        carried = stack.nbrenergy;
    };
    ASSERT_TRUE(RunUntil([&] { return customer.HasDrinked(); }, 10.0, watch))
        << "state " << static_cast<int>(a.CurrentState()) << " at " << a.Object().Position().x << ","
        << a.Object().Position().z << " customer at " << customer.Object().Position().x << ","
        << customer.Object().Position().z << " time " << Now();
    RunUntil([] { return false; }, 2.0, watch); // the customer takes its drinks
    ASSERT_EQ(handedAt.size(), 2u);
    EXPECT_NEAR(handedAt[1] - handedAt[0], 0.2, kFrame + 1e-9);
    EXPECT_EQ(stack.nbrenergy, 1);
    EXPECT_EQ(a.NbrDrinks(), 1);
    EXPECT_EQ(customer.nbrdrinks, 0);
    // Two flights to the slots and two into the hand: marked served a second time after the
    // loop, the customer does not take its drinks again.
    EXPECT_EQ(flights.size(), 4u);

    // Back to a drink zone for two more; the water load is still full, so it chooses again,
    // finds nobody waiting and walks home.
    EXPECT_EQ(a.CurrentState(), State::MOVINGTOSTACK);
    ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::MOVINGTOSTARTPOS; }, 30.0))
        << static_cast<int>(a.CurrentState()) << " " << stack.nbrenergy << " " << a.NbrDrinks() << " "
        << Distance(a, kDrinkZone) << " " << Now();
    EXPECT_EQ(stack.nbrenergy, 3);
    EXPECT_EQ(stack.nbrwater, 3);
    EXPECT_EQ(log.Count(LogLevel::Info, "maxStack maxStack"), 2);
    ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::SETTINGDESTINATION; }, 10.0));
    EXPECT_LT(Distance(a, a.StartPos()), 0.5f);
    EXPECT_FALSE(Running(a));
    engine.Advance(120); // it waits there, looking again every frame
    EXPECT_EQ(a.CurrentState(), State::SETTINGDESTINATION);
    EXPECT_LT(Distance(a, a.StartPos()), 0.5f);
}

TEST_F(AssistantTest, ItsBarShowsOnlyWhileItPicksUp) {
    WaitingCustomer(*machine, 2, DrinkType::ENERGY);
    AssisstantController& a     = AddAssistant(kHome);
    const SceneObject*    plate = a.progressPlate.Get();
    ASSERT_NE(plate, nullptr) << "the assistant's template names its bar";
    engine.Step();
    EXPECT_FALSE(plate->ActiveSelf()) << "walking to the drinks";
    ASSERT_TRUE(RunUntil([&] { return a.NbrDrinks() > 0; }, 5.0));
    engine.Step();
    EXPECT_TRUE(plate->ActiveSelf()) << "picking up";
    LoadAndChoose(a);
    engine.Step();
    EXPECT_FALSE(plate->ActiveSelf()) << "on its way to the customer";
}

TEST_F(AssistantTest, WaterCustomerGetsEveryBottleFromTheTopAndOnlyWaterIsRefilled) {
    CustomerController&   customer = WaitingCustomer(*machine, 3, DrinkType::WATER);
    AssisstantController& a        = AddAssistant(kHome);
    LoadAndChoose(a);
    StackManager& stack = StackOf(a);
    ASSERT_TRUE(RunUntil([&] { return customer.HasDrinked(); }, 10.0));
    EXPECT_EQ(stack.nbrwater, 0);
    EXPECT_EQ(stack.nbrenergy, 3) << "the energy drinks below stay";
    EXPECT_EQ(a.NbrWater(), 0);

    ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::STACKINGWATER; }, 10.0));
    EXPECT_LT(Distance(a, kWaterZone), 0.5f);
    ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::MOVINGTOSTARTPOS; }, 30.0));
    EXPECT_EQ(stack.nbrwater, 3);
    EXPECT_EQ(stack.nbrenergy, 3);
    EXPECT_EQ(a.NbrDrinks(), 3);
    EXPECT_EQ(log.Count(LogLevel::Info, "maxStack maxStack"), 1) << "a water refill writes no line";
}

TEST_F(AssistantTest, CustomerServedMeanwhileSendsItBackToChoosingWithItsLoad) {
    CustomerController&   customer = WaitingCustomer(*machine, 2, DrinkType::ENERGY);
    AssisstantController& a        = AddAssistant(kHome);
    LoadAndChoose(a);
    // The runner serves the customer while the assistant is on its way.
    while (customer.nbrdrinks > 0) customer.RemoveDrink();
    customer.SetHasDrinked();
    engine.Step();
    EXPECT_EQ(a.CurrentState(), State::SETTINGDESTINATION);
    EXPECT_FALSE(Running(a));
    engine.Step();
    EXPECT_EQ(a.CurrentState(), State::MOVINGTOSTARTPOS) << "nobody else waits";
    EXPECT_EQ(StackOf(a).nbrenergy, 3);
    EXPECT_EQ(StackOf(a).nbrwater, 3);
    EXPECT_EQ(machine->currentdrinkshowindex, 0);
}

// A hidden supply zone (the guide hides them at first) is no zone: nothing is stacked where
// there is none; the assistant serves with what it carries and fetches water once it shows.
TEST_F(AssistantTest, WithoutAWaterZoneItStacksNoWaterUntilOneIsActive) {
    SceneObject& zone = *scene->FindRoot("WATERZONE");
    zone.SetActive(false); // only active zones count
    AssisstantController& a = AddAssistant(kHome);
    ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::MOVINGTOWATERSTACK; }, 20.0));
    RunUntil([] { return false; }, 10.0);
    EXPECT_EQ(a.NbrWater(), 0) << "stacked water where there is no zone";
    EXPECT_EQ(a.NbrDrinks(), 3);

    zone.SetActive(true);
    WaitingCustomer(*machine, 1, DrinkType::WATER);
    ASSERT_TRUE(RunUntil([&] { return a.NbrWater() > 0; }, 40.0));
    EXPECT_LT(Distance(a, kWaterZone), 0.5f);
}

// While the guide still hides the drink zone, an assistant that carries only water serves the
// water customers and leaves the energy ones waiting for someone who has drinks for them.
TEST_F(AssistantTest, WithoutADrinkZoneItLeavesEnergyCustomersItCannotServeWaiting) {
    scene->FindRoot("DRINKZONE")->SetActive(false);
    CustomerController&   thirsty = WaitingCustomer(*machine, 2, DrinkType::ENERGY);
    AssisstantController& a       = AddAssistant(kHome);
    ASSERT_TRUE(RunUntil([&] { return a.NbrWater() == 3; }, 30.0));
    EXPECT_EQ(a.NbrDrinks(), 0);
    bool walkedToIt = false;
    RunUntil([] { return false; }, 20.0, [&] { walkedToIt |= a.CurrentCustomer() == &thirsty; });
    EXPECT_FALSE(walkedToIt) << "it had nothing to hand over";
    EXPECT_FALSE(thirsty.HasDrinked()) << "marked served with nothing handed over";
    EXPECT_EQ(thirsty.nbrdrinks, 2);
    EXPECT_EQ(StackOf(a).nbrwater, 3);
}

// The two upgrades, bought before the assistant starts (the stored key) or while it loads
// (the event): either way they apply once.
struct UpgradeCase {
    const char* name;
    bool        capacityStored;
    bool        capacityWhileLoading;
    bool        speedStored;
    bool        speedRaised;
    int32_t     energyLoaded;
    float       delay;
};

class AssistantUpgrade : public AssistantTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(AssistantUpgrade, AppliesOnce) {
    const UpgradeCase c = GetParam();
    Store(keys::ASSISSTANTCAPACITY, c.capacityStored ? 1 : 0);
    Store(keys::ASSISSTANTCHARGESPEED, c.speedStored ? 1 : 0);
    AssisstantController& a = AddAssistant({0, 0, 8}, 1.0f);
    engine.Step();
    if (c.speedRaised) EventManager::OnUpgradeAssisstantChargeSpeed().Raise();
    EXPECT_FLOAT_EQ(a.stackdelay, c.delay);
    if (c.capacityWhileLoading) {
        ASSERT_TRUE(RunUntil([&] { return a.NbrDrinks() == 1; }, 10.0));
        EventManager::OnUpgradeAssisstantCapacity().Raise();
    }
    // No customer at all: once loaded it stays where it is and keeps looking.
    ASSERT_TRUE(RunUntil([&] { return a.CurrentState() == State::SETTINGDESTINATION; }, 60.0));
    EXPECT_EQ(StackOf(a).nbrenergy, c.energyLoaded);
    EXPECT_EQ(StackOf(a).nbrwater, 3) << "the water capacity never changes";
    const Vec3 there = a.Object().Position();
    engine.Advance(120);
    EXPECT_EQ(a.CurrentState(), State::SETTINGDESTINATION);
    EXPECT_LT(glm::distance(a.Object().Position(), there), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AssistantUpgrade,
    ::testing::Values(UpgradeCase{"none", false, false, false, false, 3, 1.0f},
                      UpgradeCase{"capacity_bought_before", true, false, false, false, 4, 1.0f},
                      UpgradeCase{"capacity_bought_while_loading", false, true, false, false, 4, 1.0f},
                      UpgradeCase{"speed_bought_before", false, false, true, false, 3, 0.5f},
                      UpgradeCase{"speed_bought_meanwhile", false, false, false, true, 3, 0.5f}),
    [](const ::testing::TestParamInfo<UpgradeCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace gym::test
