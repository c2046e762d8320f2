/*
 * Follows customers from the spawner to the exit and checks the order, timing and side effects of
 * each stage. CustomerRoad runs a whole visit per machine: Serve hands over the drinks, then the
 * test steps frame by frame and notes when flags, props and money change. The smaller suites
 * isolate the arrival distance, the random drink request and the one-time help steps. CustomerHelp
 * shortens the way by putting a customer on its spot and starting the end of the workout directly.
 * Machines are placed before the navigation mesh is built, and a customer needs a frame before its
 * request is read.
 */
#include <cmath>
#include <set>

#include "GymFloorFixture.h"
#include "core/StoredKeys.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/assets/FieldCodec.h"
#include "platform/ui/UiText.h"

namespace gym::test {
namespace {

// Tolerance for rounding in directions, weights and scales; it also widens the time windows
// slightly, so that a time exactly on a frame boundary still passes.
constexpr float kSlack = 1e-4f;

// For unit vectors this is the cosine of the angle between the two headings: 1 means the same way.
// The limit 1 - kSlack used below allows about 0.8 degrees.
float Facing(const SceneObject& a, const SceneObject& b) { return glm::dot(a.Forward(), b.Forward()); }

// One row of the road test. The three flags are animator flag names, and `held` is the name of a
// CustomerController field that the test looks up at run time, so renaming such a field means
// changing the row too.
struct RoadCase {
    const char* machine;
    const char* customer;
    float       yaw;      // of the machine, degrees
    const char* waitFlag; // shown while waiting for drinks
    const char* workoutFlag;
    const char* leaveFlag;
    bool        bulks; // dumbbells: blend shape 0 rises and the body grows
    const char* held;  // the customer's prop shown while the machine lends its own, or none
};

// gtest finds this operator when it prints a parameter, so a failure reads
// "Treadmill/CustomerNormal1" instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const RoadCase& c) { return os << c.machine << "/" << c.customer; }

class CustomerRoad : public GymFloorTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    // Hands every wanted drink over as a server does: the drink lands in the next slot and the
    // count goes down, one every 0.2 s; then the customer is marked served.
    void Serve(CustomerController& customer, MachineController& machine) {
        // RemoveDrink lowers nbrdrinks and so ends the loop. The 12 frames are 0.2 s at 60 frames
        // a second and also follow the last drink, so the customer is marked served 0.2 s after
        // that drink lands.
        while (customer.nbrdrinks > 0) {
            if (customer.drinktype == CustomerController::DrinkType::WATER) {
                machine.ShowWaterDrink();
            } else {
                machine.ShowEnergyDrink();
            }
            customer.RemoveDrink();
            engine.Advance(12);
        }
        customer.SetHasDrinked();
    }
};

// One customer's whole road at one machine: in, served, workout, dance, payout, out.
TEST_P(CustomerRoad, WalksInWorksOutPaysAndLeaves) {
    const RoadCase     c       = GetParam();
    MachineController& machine = PlaceMachine(c.machine, {0, 0, 0}, c.yaw);
    const Vec3         exitAt{-8.0f, 0.0f, 6.0f};
    CustomersSpawner&  spawner = AddSpawner({5.0f, 0.0f, 5.0f}, exitAt);
    // With a single entry in the ordinary list the random choice can give only this customer. That
    // is also how CustomerVIP gets onto the floor here without the VIP upgrade having been raised.
    spawner.cutomerTemplate    = {TemplateRefTo(c.customer)};
    if (machine.machineType == MachineType::Dumbell)
        spawner.bodybuilderCutomerTemplate = TemplateRefTo(c.customer);
    BuildNavMesh();
    engine.Step(); // start-up: the spawner sends the first customer at once

    std::vector<CustomerController*> found;
    FindAllComponents(found);
    ASSERT_EQ(found.size(), 1u);
    CustomerController&           customer = *found[0];
    // The customer is destroyed at the exit, and the plain reference `customer` cannot show that.
    // This Ref turns false then, so it is tested before the customer is read in the last stages.
    const Ref<CustomerController> alive(customer);
    SceneObject&                  self = customer.Object();
    EXPECT_EQ(self.Name(), c.customer);
    EXPECT_FALSE(customer.IsInPlace());
    EXPECT_FALSE(customer.HasDrinked());
    const bool vip = customer.customertype == CustomerController::CustomerType::VIP;
    if (vip) {
        EXPECT_TRUE(customer.vipcanvas->ActiveSelf()) << "the badge shows on the way in";
    }
    Animator& animator = *self.Get<Animator>();
    EXPECT_TRUE(animator.GetFlag("walk"));

    // Arrival: strictly closer than 0.1, then exactly on the spot, facing the machine's way.
    const SceneObject& spot    = *machine.workoutpos;
    // Starts far above any distance on the floor, so that the first frame of the walk replaces it.
    float              closest = 1e9f;
    ASSERT_TRUE(RunUntil([&] { return customer.IsInPlace(); }, 20.0,
                         [&] {
                             // The arrival frame moves the customer exactly onto the spot, which
                             // would make the distance 0 and prove nothing. Only frames before it
                             // count, so `closest` is the nearest approach made by walking.
                             if (!customer.IsInPlace())
                                 closest = std::min(closest, glm::distance(self.Position(), spot.Position()));
                         }));
    EXPECT_LT(closest, 0.1f);
    EXPECT_LT(glm::distance(self.Position(), spot.Position()), 1e-5f); // on the spot, to float precision
    EXPECT_GT(Facing(self, machine.Object()), 1.0f - kSlack);
    EXPECT_EQ(machine.currentcustomer.Get(), &self);
    EXPECT_EQ(customer.GetCurrentMachine(), &machine);
    EXPECT_TRUE(animator.GetFlag(c.waitFlag));
    EXPECT_EQ(customer.CurrentState(), CustomerController::State::WALKING);
    // The driver sees the record as run-time state.
    const nlohmann::json record = FieldCodec::WriteAll(customer);
    EXPECT_EQ(record["isInPlace"], true);
    EXPECT_EQ(record["hasDrinked"], false);
    EXPECT_EQ(record["currentmachine"], machine.Object().Path());
    EXPECT_EQ(record["currentState"], "WALKING");

    // The request label: count and the icon of the wanted kind.
    const bool energy = customer.drinktype == CustomerController::DrinkType::ENERGY;
    EXPECT_TRUE(customer.colacanvas->ActiveSelf());
    EXPECT_EQ(customer.nbrdrinksText->text, std::to_string(customer.nbrdrinks));
    EXPECT_EQ(customer.energyimage->ActiveSelf(), energy);
    EXPECT_EQ(customer.waterimage->ActiveSelf(), !energy);
    if (vip) {
        EXPECT_FALSE(customer.vipcanvas->ActiveSelf()) << "the badge hides while waiting";
    }
    const bool treadmill = machine.machineType == MachineType::Treadmill;
    // The store starts without the help flags, so the first customer at a treadmill raises the
    // event for its own kind once. At another machine both counts stay 0.
    EXPECT_EQ(Raised("OnShowDrinkZone"), treadmill && energy ? 1 : 0);
    EXPECT_EQ(Raised("OnShowWaterZone"), treadmill && !energy ? 1 : 0);

    // Served: the drinks are taken from the slots 0.5 s after, then one every 0.2 s.
    const int32_t                        wanted = customer.startdrinksnbr;
    const std::vector<Ref<SceneObject>>& slots  = energy ? machine.energydrinks : machine.waterdrinks;
    Serve(customer, machine);
    EXPECT_EQ(customer.nbrdrinksText->text, "0");
    EXPECT_FALSE(customer.colacanvas->ActiveSelf());
    EXPECT_FALSE(customer.IsInPlace());
    EXPECT_TRUE(customer.HasDrinked());
    EXPECT_EQ(ActiveCount(slots), wanted);

    // Serve ends with SetHasDrinked and no frame after it, so this is the moment from which the
    // 0.5 s wait is measured.
    const double        served = Now();
    std::vector<double> taken;
    double              workoutAt = -1.0;
    ASSERT_TRUE(RunUntil([&] { return workoutAt >= 0.0; }, 3.0,
                         [&] {
                             // Slots empty in order from 0, so taken.size() is the next slot to
                             // watch. The bound comes first: slots past `wanted` were not filled
                             // and would count as taken at once. The loop, rather than an if, also
                             // catches two slots emptied in one frame.
                             while (taken.size() < static_cast<size_t>(wanted) &&
                                    !slots[taken.size()]->ActiveSelf())
                                 taken.push_back(Now());
                             if (animator.GetFlag(c.workoutFlag)) workoutAt = Now();
                         }));
    ASSERT_EQ(taken.size(), static_cast<size_t>(wanted));
    // A wait ends on the first frame at or after its due time, so the window runs from 0.5 s to
    // one frame later, about 0.517 s. With three drinks the takes fall near 0.5, 0.7 and 0.9 s and
    // the workout starts near 1.1 s.
    EXPECT_NEAR(taken[0] - served, 0.5 + kFrame / 2, kFrame / 2 + kSlack);
    for (size_t i = 1; i < taken.size(); ++i) EXPECT_NEAR(taken[i] - taken[i - 1], 0.2, kFrame + kSlack);
    EXPECT_NEAR(workoutAt - taken.back(), 0.2, kFrame + kSlack);
    // Both slot indices must be back at 0, or the next customer's drinks would not start at the
    // first slot.
    EXPECT_EQ(machine.currentdrinkshowindex, 0);
    EXPECT_EQ(machine.currentdrinkhideindex, 0);

    // The workout: the animation hands the equipment over shortly after, and the body changes
    // over slimtime seconds while the customer keeps facing the machine.
    SkinnedMesh&       body     = *customer.skinnedMeshRenderer;
    const SceneObject& bodyRoot = *body.Object().Parent();
    // Blend shape 0 runs down from 100 to 0 for customers who slim and up from 0 to 100 for the
    // one who bulks.
    const float        from     = c.bulks ? 0.0f : 100.0f;
    const float        to       = c.bulks ? 100.0f : 0.0f;
    const SceneObject* lent     = machine.equipment.empty() ? nullptr : machine.equipment[0].Get();
    const SceneObject* held     = nullptr;
    FieldInfo          heldField;
    // FindField fills heldField with the address of the named field, which must be a
    // Ref<SceneObject> for the cast below to hold. An unknown name leaves `held` null, and the
    // check on `held` reports it.
    if (c.held && FieldCodec::FindField(customer, c.held, heldField))
        held = static_cast<Ref<SceneObject>*>(heldField.value)->Get();
    EXPECT_EQ(lent != nullptr, c.held != nullptr) << "the machine lends a prop exactly when one is held";
    EXPECT_EQ(held != nullptr, c.held != nullptr);
    double handedAt = -1.0;
    ASSERT_TRUE(RunUntil([&] { return handedAt >= 0.0; }, 1.0,
                         [&] {
                             // Machines without a prop show the handover only through the body, so
                             // the first change of weight counts as well as the prop's
                             // disappearance.
                             if (std::abs(body.GetBlendShapeWeight(0) - from) > kSlack ||
                                 (lent && !lent->ActiveSelf()))
                                 handedAt = Now();
                         }));
    // The window is 0.3 s to 0.3 s plus two frames, about 0.333 s, widened by kSlack.
    EXPECT_NEAR(handedAt - workoutAt, 0.3 + kFrame, kFrame + kSlack);
    EXPECT_FALSE(customer.colabottle->ActiveSelf());
    EXPECT_FALSE(customer.waterbottle->ActiveSelf());
    if (lent) {
        EXPECT_FALSE(lent->ActiveSelf()) << "the machine lends its prop";
        EXPECT_TRUE(held->ActiveSelf()) << "the customer holds it";
    }
    if (vip) {
        EXPECT_TRUE(customer.vipcanvas->ActiveSelf()) << "the badge is back from the workout on";
    }

    const float slimtime = customer.slimtime;
    // slimtime is in seconds and a second has 60 frames, so half of it is slimtime * 30 frames: 4
    // s would give 120 frames, or 2 s. The change is linear, so the weight is near 50 here and a
    // bulking body's scale near 1.05.
    engine.Advance(static_cast<int>(slimtime * 30.0f)); // half way
    EXPECT_NEAR(body.GetBlendShapeWeight(0), (from + to) / 2, 3.0f);
    EXPECT_NEAR(bodyRoot.LocalScale().x, c.bulks ? 1.05f : 1.0f, 0.005f);
    double danceAt = -1.0;
    ASSERT_TRUE(RunUntil([&] { return danceAt >= 0.0; }, slimtime,
                         [&] {
                             // The heading is checked on each frame up to the dance but not on the
                             // dance's own first frame, because the customer need not face the
                             // machine from then on.
                             if (animator.GetFlag("dance")) {
                                 danceAt = Now();
                             } else {
                                 EXPECT_GT(Facing(self, machine.Object()), 1.0f - kSlack);
                             }
                         }));
    EXPECT_NEAR(danceAt - handedAt, slimtime, 2 * kFrame);
    EXPECT_FLOAT_EQ(body.GetBlendShapeWeight(0), to);
    EXPECT_NEAR(bodyRoot.LocalScale().x, c.bulks ? 1.1f : 1.0f, kSlack);
    // The body widens equally in x and z; the height is not part of this check.
    EXPECT_EQ(bodyRoot.LocalScale().x, bodyRoot.LocalScale().z);
    if (lent) {
        EXPECT_TRUE(lent->ActiveSelf()) << "the prop is back on the machine";
        EXPECT_FALSE(held->ActiveSelf());
    }
    EXPECT_EQ(customer.CurrentState(), CustomerController::State::DANCING);

    // The dance plays, then the customer walks out and the payout appears at the machine, one
    // pile per frame, with the extra piles for a VIP.
    std::vector<int> shownPerFrame;
    double           leaveAt = -1.0;
    ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 4.0,
                         [&] {
                             // Keeps the first frame with the flag, since the flag is still up on
                             // the later frames of this loop.
                             if (leaveAt < 0.0 && animator.GetFlag(c.leaveFlag)) leaveAt = Now();
                             const int shown = ActiveCount(machine.money) + ActiveCount(machine.vipmoney);
                             // Frames before the first pile are left out, so the list starts with
                             // the payout. RunUntil calls this before it tests IsMoneyShown, so
                             // the frame that ends the loop is recorded too.
                             if (shown > 0) shownPerFrame.push_back(shown);
                         }));
    EXPECT_NEAR(leaveAt - danceAt, 2.0, 2 * kFrame + kSlack);
    EXPECT_TRUE(animator.GetFlag(c.leaveFlag));
    // The string_view makes this a comparison of text; comparing the two char pointers would
    // compare addresses.
    EXPECT_FALSE(animator.GetFlag(std::string_view(c.leaveFlag) == "catwalk" ? "manwalk" : "catwalk"));
    EXPECT_EQ(customer.CurrentDestination(), CustomerController::Destination::OUTSIDE);
    // The expected list counts up and repeats its last value: three piles give 1, 2, 3, 3.
    const int        piles = static_cast<int>(machine.money.size() + (vip ? machine.vipmoney.size() : 0));
    std::vector<int> onePerFrame;
    for (int i = 1; i <= piles; ++i) onePerFrame.push_back(i);
    onePerFrame.push_back(piles); // the frame the last wait ends and the payout is ready
    EXPECT_EQ(shownPerFrame, onePerFrame);
    EXPECT_EQ(ActiveCount(machine.vipmoney), vip ? static_cast<int>(machine.vipmoney.size()) : 0);
    EXPECT_EQ(Raised("OnShowMoneyArrow"), 1);

    // Out of the machine's volume it is no longer the machine's customer; at the exit it goes.
    Vec3 last = self.Position();
    // The customer must leave the machine's volume well before the exit, because the lines below
    // still read it.
    ASSERT_TRUE(RunUntil([&] { return machine.currentcustomer.Get() == nullptr; }, 3.0));
    ASSERT_TRUE(alive);
    EXPECT_EQ(customer.GetCurrentMachine(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !alive; }, 20.0,
                         [&] {
                             // On the frame that destroys the customer this is skipped, so `last`
                             // keeps the position of the frame before, which must already be
                             // within 0.1 of the exit.
                             if (alive) last = alive->Object().Position();
                         }));
    EXPECT_LT(glm::distance(last, exitAt), 0.1f);

    // The runner collects the payout and the next customer is sent to this machine.
    const SceneObject& runner = AddRunner(machine.Object().TransformPoint({1.0f, 0.0f, -1.2f}));
    (void)runner;
    ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 1.0));
    EXPECT_EQ(static_cast<int>(CollectedPositions().size()), piles);
    EXPECT_EQ(Raised("OnHideMoneyArrow"), 1);
    // The count covers the whole test: the start-up customer came without this event, so the one
    // raise belongs to the collected payout.
    EXPECT_EQ(Raised("OnSpawnCustomer"), 1);
    // `customer` refers to a destroyed object by now, so the scene is searched again; the single
    // result is the newly sent customer.
    found.clear();
    FindAllComponents(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->target.Get(), machine.workoutpos.Get());
    EXPECT_EQ(ErrorLines(), 0) << ErrorText();
}

// The machine name becomes the test name, and gtest needs those unique within a suite, so a second
// row for a machine needs another naming rule. The yaws include 45 and -30 degrees to cover
// headings off the axes. On the treadmill the wait flag is "walk" itself, so that customer keeps
// walking while it waits.
INSTANTIATE_TEST_SUITE_P(
    EveryMachine, CustomerRoad,
    ::testing::Values(
        RoadCase{"Treadmill", "CustomerNormal1", 0.0f, "walk", "run", "catwalk", false, nullptr},
        RoadCase{"KettlebellMachine", "CustomerNormal2", 90.0f, "sad", "kettle", "catwalk", false,
                 "kettlebell"},
        RoadCase{"DumbellMachine", "CustomerBodybuilder", 180.0f, "sad", "dumbell", "catwalk", true,
                 "dumbell1"},
        RoadCase{"BackflipMachine", "CustomerFatman", 270.0f, "sad", "backflip", "manwalk", false, nullptr},
        RoadCase{"BarbellMachine", "CustomerNormal1", 45.0f, "sad", "barbell", "catwalk", false, "barbell"},
        RoadCase{"BoxingMachine", "CustomerVIP", -30.0f, "sad", "boxing", "catwalk", false, nullptr}),
    [](const ::testing::TestParamInfo<RoadCase>& param) { return std::string(param.param.machine); });

// Arrival is a strict test on the straight-line distance to the spot.
class ArrivalDistance : public GymFloorTest, public ::testing::WithParamInterface<float> {};

TEST_P(ArrivalDistance, CountsOnlyStrictlyCloserThanATenth) {
    const float        offset  = GetParam();
    MachineController& machine = PlaceMachine("Treadmill", {0, 0, 0});
    BuildNavMesh();
    const Vec3          spot = machine.workoutpos->Position();
    CustomerController& customer =
        PlaceCustomer("CustomerNormal1", spot + Vec3(offset, 0.0f, 0.0f), machine, {-6, 0, 6});
    // Set before the first frame; otherwise the agent would walk to the spot and each offset would
    // end in an arrival.
    customer.Object().Get<NavAgent>()->holdPosition = true; // it stays where it was put
    engine.Advance(3);
    // The limit itself does not count: 0.0999 arrives and 0.1 does not.
    const bool arrived = offset < 0.1f;
    EXPECT_EQ(customer.IsInPlace(), arrived);
    EXPECT_EQ(machine.currentcustomer.Get(), arrived ? &customer.Object() : nullptr);
    if (arrived) {
        EXPECT_LT(glm::distance(customer.Object().Position(), spot), 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, ArrivalDistance, ::testing::Values(0.0f, 0.05f, 0.0999f, 0.1f, 0.25f));

using CustomerRecord = GymFloorTest;

TEST_F(CustomerRecord, NewCustomersWantOneToThreeDrinksOfOneKindAtEvenOdds) {
    constexpr int             kCustomers = 600;
    std::vector<SceneObject*> made;
    // All of them stand at one point without a machine or a navigation mesh; only the request
    // drawn at start-up matters here.
    for (int i = 0; i < kCustomers; ++i) made.push_back(&Place("CustomerNormal2", {0, 0, 0}));
    engine.Step();
    // Indexed directly by the number of drinks, so entry 0 stays unused. The asserts on the range
    // 1 to 3 come before the increment and keep the index inside the array.
    int byCount[4] = {0, 0, 0, 0};
    int energy     = 0;
    for (SceneObject* object : made) {
        const CustomerController& c = *object->Get<CustomerController>();
        ASSERT_GE(c.nbrdrinks, 1);
        ASSERT_LE(c.nbrdrinks, 3);
        EXPECT_EQ(c.startdrinksnbr, c.nbrdrinks);
        EXPECT_EQ(c.nbrdrinksText->text, std::to_string(c.nbrdrinks));
        const bool wantsEnergy = c.drinktype == CustomerController::DrinkType::ENERGY;
        EXPECT_EQ(c.energyimage->ActiveSelf(), wantsEnergy);
        EXPECT_EQ(c.waterimage->ActiveSelf(), !wantsEnergy);
        EXPECT_FALSE(c.colacanvas->ActiveSelf()) << "the request shows only at the machine";
        ++byCount[c.nbrdrinks];
        energy += wantsEnergy ? 1 : 0;
    }
    // Expects 200 of each count, give or take 50. The standard deviation is about 11.5, so the
    // margin is over four of them; the even split of kinds, 300 give or take 50, has a similar
    // margin.
    for (int n = 1; n <= 3; ++n) EXPECT_NEAR(byCount[n], kCustomers / 3, 50) << n << " drinks";
    EXPECT_NEAR(energy, kCustomers / 2, 50);
}

// The one-time help steps of customers, against one store.
class CustomerHelp : public GymFloorTest {
protected:
    // A customer of `kind` that has just taken its place at `machine`.
    CustomerController& Arrive(MachineController& machine, CustomerController::DrinkType kind,
                               std::string_view look = "CustomerNormal1") {
        CustomerController& customer = PlaceCustomer(look, {4, 0, 4}, machine, {-6, 0, 6});
        engine.Step();
        // By now the customer has drawn its random request. Setting the kind before that first
        // frame could be undone by the draw.
        customer.drinktype = kind;
        customer.Object().SetPosition(machine.workoutpos->Position());
        engine.Step();
        // A fatal assert needs a function returning void, so this one only records the failure and
        // the test goes on.
        EXPECT_TRUE(customer.IsInPlace());
        return customer;
    }
    // Straight to the end of the workout: the dance, then the walk out.
    void DanceAndLeave(CustomerController& customer) {
        customer.slimtime = 0.1f;
        // Called directly, this skips the drinks and the workout animation. The shortened change
        // of 0.1 s and the dance of about 2 s then fit into the 3 s allowed below.
        customer.HideBottle();
        Animator& animator = *customer.Object().Get<Animator>();
        ASSERT_TRUE(
            RunUntil([&] { return animator.GetFlag("catwalk") || animator.GetFlag("manwalk"); }, 3.0));
    }
};

// Either kind may come first: each reveals its own zone only.
class FirstTreadmillCustomers : public CustomerHelp,
                                public ::testing::WithParamInterface<CustomerController::DrinkType> {};

TEST_P(FirstTreadmillCustomers, RevealTheirSupplyZoneOncePerStore) {
    using Drink       = CustomerController::DrinkType;
    const Drink first = GetParam();
    const Drink other = first == Drink::WATER ? Drink::ENERGY : Drink::WATER;
    const auto  zone  = [](Drink d) {
        return std::string(d == Drink::WATER ? "OnShowWaterZone" : "OnShowDrinkZone");
    };
    const auto flag = [](Drink d) {
        return Load(d == Drink::WATER ? keys::IS_WATER_HELP_SHOWN : keys::IS_DRINK_HELP_SHOWN);
    };
    MachineController& kettle    = PlaceMachine("KettlebellMachine", {-4, 0, 0});
    MachineController& treadmill = PlaceMachine("Treadmill", {4, 0, 0});
    BuildNavMesh();
    const std::initializer_list<std::string_view> help = {"OnShowWaterZone", "OnShowDrinkZone"};

    // Both kinds arrive at another machine first, so a reveal that ignored the machine type would
    // show up before the treadmill is used.
    Arrive(kettle, first);
    Arrive(kettle, other);
    EXPECT_EQ(RaisedNames(help), std::vector<std::string>{}) << "other machines never reveal a zone";
    EXPECT_EQ(flag(first) + flag(other), 0);

    Arrive(treadmill, first);
    EXPECT_EQ(RaisedNames(help), std::vector<std::string>{zone(first)});
    EXPECT_EQ(flag(first), 1);
    EXPECT_EQ(flag(other), 0) << "the other zone waits for a customer who wants that kind";
    // Repeats in mixed order: each kind comes again after its zone was revealed, yet the list
    // below may hold only one event per kind, in the order the kinds first came.
    Arrive(treadmill, first);
    Arrive(treadmill, other);
    Arrive(treadmill, other);
    Arrive(treadmill, first);
    EXPECT_EQ(RaisedNames(help), (std::vector<std::string>{zone(first), zone(other)}));
    EXPECT_EQ(flag(other), 1);
}

INSTANTIATE_TEST_SUITE_P(EitherKind, FirstTreadmillCustomers,
                         ::testing::Values(CustomerController::DrinkType::WATER,
                                           CustomerController::DrinkType::ENERGY),
                         [](const ::testing::TestParamInfo<CustomerController::DrinkType>& param) {
                             return std::string(param.param == CustomerController::DrinkType::WATER
                                                    ? "WaterFirst"
                                                    : "EnergyFirst");
                         });

TEST_F(CustomerHelp, OnlyTheFirstCustomerToLeaveShowsTheMoneyArrow) {
    using Drink               = CustomerController::DrinkType;
    MachineController& first  = PlaceMachine("BoxingMachine", {-4, 0, 0});
    MachineController& second = PlaceMachine("BackflipMachine", {4, 0, 0});
    BuildNavMesh();

    DanceAndLeave(Arrive(first, Drink::ENERGY));
    EXPECT_EQ(Raised("OnShowMoneyArrow"), 1);
    EXPECT_EQ(Load(keys::IS_MONEY_HELP_SHOWN), 1);
    // This customer may leave by the other walk, which is why DanceAndLeave accepts either flag.
    DanceAndLeave(Arrive(second, Drink::WATER, "CustomerFatman"));
    EXPECT_EQ(Raised("OnShowMoneyArrow"), 1);
    // Only the arrow is shown once; the second machine still has to pay out.
    ASSERT_TRUE(RunUntil([&] { return second.IsMoneyShown(); }, 1.0));
}

// A server may mark a customer served again while it takes its drinks (an assistant's hand-over
// does, after the last drink): the customer still picks its drinks up once.
TEST_F(CustomerHelp, ASecondServedMarkWhileDrinkingChangesNothing) {
    MachineController& machine = PlaceMachine("Treadmill", {0, 0, 0});
    BuildNavMesh();
    CustomerController& customer = Arrive(machine, CustomerController::DrinkType::ENERGY);
    // Replaces the random request with two drinks. Both fields are set because one is counted down
    // while the other keeps the number asked for.
    customer.nbrdrinks = customer.startdrinksnbr = 2;
    for (int i = 0; i < 2; ++i) {
        machine.ShowEnergyDrink();
        customer.RemoveDrink();
    }
    const std::string flying = customer.drinkTemplate.Get()->Name();
    // One drink is in flight for several frames, so ids are gathered in a set and each drink
    // counts once.
    std::set<int64_t> flights; // every flying drink seen, by id
    const auto        count = [&] {
        scene->ForEachObject([&](SceneObject& o) {
            if (o.Name() == flying) flights.insert(static_cast<int64_t>(o.Id()));
        });
    };
    customer.SetHasDrinked();
    // 40 frames are about 0.67 s: the first drink is taken at 0.5 s and the second is due at 0.7
    // s, so the second mark falls between them.
    for (int i = 0; i < 40; ++i) { // 0.5 s wait, then the first drink is taken
        engine.Step();
        count();
    }
    customer.SetHasDrinked();
    EXPECT_TRUE(customer.HasDrinked());
    // Another 2 s leave room for the second drink and for a repeated round, which would add
    // further ids.
    for (int i = 0; i < 120; ++i) {
        engine.Step();
        count();
    }
    EXPECT_EQ(flights.size(), 2u) << "two drinks asked for, two taken into the hand";
    EXPECT_EQ(machine.currentdrinkshowindex, 0);
    EXPECT_EQ(machine.currentdrinkhideindex, 0);
}

TEST_F(CustomerHelp, WithoutAMachineItStillWalksOutButPaysNothing) {
    MachineController& machine = PlaceMachine("BarbellMachine", {0, 0, 0});
    BuildNavMesh();
    CustomerController& customer = Arrive(machine, CustomerController::DrinkType::ENERGY);
    // Cleared after the arrival, so the customer has had a machine and loses it before the workout
    // ends.
    customer.SetCurrentMachine(nullptr);
    EXPECT_EQ(customer.GetCurrentMachine(), nullptr);
    DanceAndLeave(customer);
    EXPECT_EQ(customer.CurrentDestination(), CustomerController::Destination::OUTSIDE);
    EXPECT_EQ(ActiveCount(machine.equipment), 1) << "nothing was borrowed from a machine it no longer uses";
    EXPECT_FALSE(customer.barbell->ActiveSelf());
    // Piles appear one per frame once a payout starts, so half a second would reveal one.
    engine.Advance(30);
    EXPECT_EQ(ActiveCount(machine.money), 0);
    EXPECT_EQ(Raised("OnShowMoneyArrow"), 0);
    EXPECT_EQ(Load(keys::IS_MONEY_HELP_SHOWN), 0);
}

} // namespace
} // namespace gym::test
