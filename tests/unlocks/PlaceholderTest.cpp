// The pay-in spots on a real engine: the runner walks in through physics, the balance is
// GameManager's mirror, and a stand-in for the money counter takes each payment off it.
#include <gtest/gtest.h>

#include "../gym/GymFloorFixture.h"
#include "CounterStandIn.h"
#include "core/GameManager.h"
#include "platform/time/Time.h"
#include "platform/ui/UiText.h"
#include "unlocks/FridgePlaceholderController.h"
#include "unlocks/NextLevelPlaceholder.h"
#include "unlocks/PlaceholderController.h"
#include "unlocks/ZonePlaceholderController.h"

namespace gym::test {
namespace {

// The frame number is kept beside the amount so that a test can check the pace of paying as well
// as the sum.
struct Payment {
    int32_t  amount;
    uint64_t frame;
};

// Scene shared by the pay-in tests: a started GameManager, the counter and a runner waiting at z =
// 6, well outside a spot whose trigger reaches from -1 to 1. A payment raised as OnPayMoney is
// taken off the balance by CounterStandIn and recorded here by the observer, so a test can compare
// the payments, the balance and the spot's remaining price.
class PayIn : public GymFloorTest {
protected:
    PayIn() {
        game                = &scene->CreateObject("GameManager").Add<GameManager>();
        game->isGameStarted = true; // past the main menu: help steps run at once
        scene->CreateObject("Counter").Add<CounterStandIn>();
        runner = &AddRunner({0.0f, 0.0f, 6.0f});
        // std::get throws if OnPayMoney carries anything but an int32_t, so a changed payload type
        // shows up at the first payment.
        EventObserver::Set([this](std::string_view name, const EventPayload& payload) {
            events.push_back({std::string(name), payload});
            if (name == "OnPayMoney") payments.push_back({std::get<int32_t>(payload), Time::Frame()});
            // The count is taken while the event is being raised. Afterwards the spot is
            // destroyed, and a tag cleared too late would no longer show.
            if (name == "OnNewMachine") {
                std::vector<SceneObject*> left;
                FindAllWithTag("MACHINEPLACEHOLDER", left);
                tagged.push_back(left.size());
            }
        });
    }

    // A spot of type T at the origin: a trigger volume and a price label below it.
    template <class T>
    T& AddSpot(std::string_view tag = "MACHINEPLACEHOLDER", SceneObject* parent = nullptr) {
        SceneObject& spot = scene->CreateObject("Spot", parent);
        spot.SetTag(std::string(tag));
        Collider& volume    = spot.Add<Collider>();
        volume.size         = {2.0f, 2.0f, 2.0f};
        volume.center       = {0.0f, 1.0f, 0.0f};
        volume.isTrigger    = true;
        // `label` follows the spot added last. A test that adds a second spot has to keep its own
        // pointer to the first one's label.
        label               = &scene->CreateObject("Price", &spot).Add<UiText>();
        T& component        = spot.Add<T>();
        component.priceText = *label;
        component.spawnFX   = TemplateRefTo("SpawnFX");
        return component;
    }
    // The price is set after the component is added but before the engine steps, so the label
    // shows it only after a first step.
    PlaceholderController& AddMachineSpot(int32_t price) {
        PlaceholderController& spot = AddSpot<PlaceholderController>();
        spot.price                  = price;
        spot.machineTemplate        = TemplateRefTo("Treadmill");
        return spot;
    }

    // Dropping the earlier payments makes Total, Units and payments[49] count from this entry on.
    // Anything paid during an earlier stay has to be checked before entering again.
    void Enter() {
        Teleport(*runner, {0.0f, 0.0f, 0.0f});
        payments.clear();
    }
    void Leave() { Teleport(*runner, {0.0f, 0.0f, 6.0f}); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }
    // Steps until the first payment, then `n` frames more; false if no payment came.
    bool PayFor(int n) {
        // The frame of the first payment counts as a tick, so PayFor(n) covers n + 1 ticks:
        // PayFor(29) gives thirty payments, PayFor(0) stops right after the first.
        if (!RunUntil([this] { return !payments.empty(); }, 1.0)) return false;
        Frames(n);
        return true;
    }
    int32_t Total() const {
        int32_t sum = 0;
        for (const Payment& p : payments) sum += p.amount;
        return sum;
    }
    // Only the amount tells a unit from a rest paid at once, so a rest of exactly 1 would be
    // counted as a unit. Cases have to leave a larger one.
    int Units() const {
        int n = 0;
        for (const Payment& p : payments) n += p.amount == 1 ? 1 : 0;
        return n;
    }

    GameManager*         game   = nullptr;
    SceneObject*         runner = nullptr;
    UiText*              label  = nullptr;
    std::vector<Payment> payments;
    std::vector<size_t>  tagged; // spots still tagged when OnNewMachine was raised
};

// A price of 30 is used up before the fiftieth tick, so each payment here is a single unit and the
// balance ends at 100 - 30 = 70.
TEST_F(PayIn, PaysOneUnitPerFrameAndBuildsTheMachineAtZero) {
    PlaceholderController& spot   = AddMachineSpot(30);
    // The Ref turns false once the spot is destroyed. The spot must not be touched through `spot`
    // after that.
    const Ref<SceneObject> object = Ref<SceneObject>(spot.Object());
    engine.Step();
    EXPECT_EQ(label->text, "30");
    game->SetBalance(100);
    Enter();
    ASSERT_TRUE(RunUntil([&] { return !object; }, 2.0));
    ASSERT_EQ(payments.size(), 30u);
    EXPECT_EQ(Units(), 30);
    // Thirty payments on consecutive frames lie 29 frames apart from first to last. A skipped
    // frame would make the gap larger, two payments in one frame smaller.
    EXPECT_EQ(payments.back().frame - payments.front().frame, 29u) << "one payment per frame";
    EXPECT_EQ(game->GetBalance(), 70);
    // The machine stands where the spot was; both events name it, after the tag was cleared.
    EXPECT_EQ(RaisedNames({"OnNewMachine", "OnSpawnCustomer"}),
              (std::vector<std::string>{"OnNewMachine", "OnSpawnCustomer"}));
    SceneObject* machine = nullptr;
    for (const RaisedEvent& e : events) {
        if (e.name == "OnNewMachine") machine = std::get<SceneObject*>(e.payload);
        if (e.name == "OnSpawnCustomer") {
            EXPECT_EQ(std::get<SceneObject*>(e.payload), machine);
        }
    }
    ASSERT_NE(machine, nullptr);
    EXPECT_NE(machine->Get<MachineController>(), nullptr);
    // One entry means that OnNewMachine was raised once, and its value 0 that no spot carried the
    // tag at that moment.
    EXPECT_EQ(tagged, std::vector<size_t>{0u});
    EXPECT_EQ(Raised("OnHidePlaceholderArrow"), 1);
    EXPECT_EQ(StoredSettings::Get("IS_PLACEHOLDER_ARROW_HELP_SHOWN", 0), 1);
}

// The fiftieth tick of a stay pays the rest at once when the balance covers it; otherwise the
// spot goes on one unit at a time until the balance is spent.
struct BulkCase {
    // With price 200 and balance 900, 49 units leave 151 to pay and 851 in hand, so the fiftieth
    // tick pays 151 and 700 remains. With balance 120 only 71 is in hand at that tick, less than
    // 151, so units go on until 120 are paid and the price stands at 80.
    int32_t price, balance;
    int     units; // payments of 1
    int32_t bulk;  // the one larger payment, 0: none
    int32_t balanceLeft, priceLeft;
};
void PrintTo(const BulkCase& c, std::ostream* os) { *os << "price " << c.price << " balance " << c.balance; }

class BulkPayment : public PayIn, public ::testing::WithParamInterface<BulkCase> {};

TEST_P(BulkPayment, FollowsTheFiftiethTickRule) {
    const BulkCase         c    = GetParam();
    PlaceholderController& spot = AddMachineSpot(c.price);
    game->SetBalance(c.balance);
    Enter();
    // 401 frames are more than the 200 that paying the whole price in units would take, so paying
    // has ended one way or the other before the checks.
    ASSERT_TRUE(PayFor(400));
    EXPECT_EQ(Units(), c.units);
    // Whatever is not a unit must be the bulk payment, and there may be one at most.
    EXPECT_EQ(static_cast<int32_t>(payments.size()) - c.units, c.bulk > 0 ? 1 : 0);
    if (c.bulk > 0) {
        EXPECT_EQ(payments[49].amount, c.bulk) << "on the fiftieth tick";
    }
    EXPECT_EQ(game->GetBalance(), c.balanceLeft);
    if (c.priceLeft > 0) {
        EXPECT_EQ(spot.price, c.priceLeft);
        EXPECT_EQ(label->text, std::to_string(c.priceLeft));
        EXPECT_TRUE(spot.IsPlayerInside()) << "stalled: still inside, waiting for a new entry";
    } else {
        EXPECT_EQ(Raised("OnNewMachine"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BulkPayment,
                         ::testing::Values(BulkCase{200, 900, 49, 151, 700, 0}, // rest at once
                                           BulkCase{200, 120, 120, 0, 0, 80})); // short: units down to 0

// The price is kept across stays but the tick count is not. Thirty units bring 200 down to 170,
// then the second stay pays 49 units and the remaining 121. Had the count gone on from thirty, the
// bulk payment would have come as the twentieth of the new stay, with 151 left.
TEST_F(PayIn, LeavingKeepsThePaidPartAndAReturnCountsTicksAgain) {
    PlaceholderController& spot = AddMachineSpot(200);
    game->SetBalance(1000);
    Enter();
    ASSERT_TRUE(PayFor(29)); // thirty ticks
    Leave();
    Frames(10);
    EXPECT_EQ(spot.price, 170);
    EXPECT_FALSE(spot.IsPlayerInside());
    EXPECT_EQ(Total(), 30) << "no payment while outside";
    Enter();
    const Ref<SceneObject> object = Ref<SceneObject>(spot.Object());
    ASSERT_TRUE(RunUntil([&] { return !object; }, 2.0));
    // The new stay's fiftieth tick pays the 121 left after 49 more units.
    ASSERT_EQ(payments.size(), 50u);
    EXPECT_EQ(payments[49].amount, 121);
    EXPECT_EQ(game->GetBalance(), 800);
}

TEST_F(PayIn, EnteringWithNoMoneyPaysNothing) {
    PlaceholderController& spot = AddMachineSpot(30);
    engine.Step();
    // The balance is set to zero before the entry because paying is decided from there on. The 30
    // frames would be enough to pay the whole price if units were still taken.
    game->SetBalance(0);
    Enter();
    Frames(30);
    EXPECT_TRUE(payments.empty());
    EXPECT_EQ(label->text, "30");
    EXPECT_EQ(spot.price, 30);
    // Money earned while standing there does not restart paying: only a new entry does.
    game->SetBalance(100);
    Frames(10);
    EXPECT_TRUE(payments.empty());
}

// The customer is created at the origin, inside the spot's trigger, while the runner stays
// outside. The balance covers the price, so a lack of money cannot be what keeps the payments
// empty.
TEST_F(PayIn, OnlyTheRunnerStartsOrStopsPaying) {
    PlaceholderController& spot = AddMachineSpot(30);
    game->SetBalance(100);
    SceneObject& customer = scene->CreateObject("Customer");
    customer.SetTag("CUSTOMER");
    customer.Add<Collider>().isTrigger = true;
    Frames(5);
    EXPECT_TRUE(payments.empty());
    EXPECT_FALSE(spot.IsPlayerInside());
}

// The balance is zero as well, which shows that building needs neither a payment nor any money
// when nothing is left to pay.
TEST_F(PayIn, ASpotSetDownAtPriceZeroIsBuiltOnEntryWithoutPaying) {
    PlaceholderController& spot   = AddMachineSpot(0);
    const Ref<SceneObject> object = Ref<SceneObject>(spot.Object());
    game->SetBalance(0);
    Enter();
    ASSERT_TRUE(RunUntil([&] { return !object; }, 1.0));
    EXPECT_TRUE(payments.empty());
    EXPECT_EQ(Raised("OnNewMachine"), 1);
}

TEST_F(PayIn, TheFridgeIsBuiltUprightAndSendsNoCustomer) {
    FridgePlaceholderController& spot = AddSpot<FridgePlaceholderController>();
    spot.price                        = 3;
    spot.machineTemplate              = TemplateRefTo("SpawnFX"); // any template stands for the fridge
    // The spot is turned so that a rotation copied from it would show: the dot product with the
    // identity would then be about 0.707 (the cosine of half of 90 degrees) instead of 1.
    spot.Object().SetRotation(FromEulerDegrees({0.0f, 90.0f, 0.0f}));
    game->SetBalance(10);
    Enter();
    const Ref<SceneObject> object = Ref<SceneObject>(spot.Object());
    ASSERT_TRUE(RunUntil([&] { return !object; }, 1.0));
    EXPECT_EQ(Raised("OnNewMachine"), 1);
    EXPECT_EQ(Raised("OnSpawnCustomer"), 0);
    EXPECT_EQ(Raised("OnHidePlaceholderArrow"), 0);
    SceneObject* fridge = nullptr;
    for (const RaisedEvent& e : events) {
        if (e.name == "OnNewMachine") fridge = std::get<SceneObject*>(e.payload);
    }
    ASSERT_NE(fridge, nullptr);
    EXPECT_NEAR(glm::dot(fridge->Rotation(), IdentityRotation()), 1.0f, 1e-5f);
}

TEST_F(PayIn, AZoneSpotReportsItsTemplatesPlaceAndTakesItAway) {
    SceneObject& holder = scene->CreateObject("ZoneHolder");
    holder.SetPosition({0.0f, 0.0f, 0.0f});
    ZonePlaceholderController& spot = AddSpot<ZonePlaceholderController>("Untagged", &holder);
    // Half a unit of offset sets the spot's position apart from its parent's, yet the trigger
    // still covers z from -0.5 to 1.5, so the runner teleported to the origin is inside.
    spot.Object().SetLocalPosition({0.0f, 0.0f, 0.5f});
    spot.price = 2;
    game->SetBalance(10);
    std::vector<Vec3>      reported;
    // The watch is on the holder, not the spot: the whole parent has to go once the zone is paid.
    const Ref<SceneObject> root(holder);
    Enter();
    ASSERT_TRUE(RunUntil([&] { return !root; }, 1.0));
    for (const RaisedEvent& e : events) {
        if (e.name == "OnSpawnNewZone") reported.push_back(std::get<Vec3>(e.payload));
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], Vec3(0.0f, 0.0f, 0.0f)) << "the parent's position, not the spot's";
    EXPECT_EQ(game->GetBalance(), 8);
}

// The exit's price comes from the level; its labels read in thousands until the first payment.
class ExitSpot : public PayIn {
protected:
    // CURRENT_LEVEL is stored before the spot is created and the labels are wired before the step,
    // because the spot works out its price and writes both texts as it starts.
    NextLevelPlaceholder& AddExit(int32_t level) {
        StoredSettings::Set("CURRENT_LEVEL", level);
        SceneObject& holder = scene->CreateObject("ExitHolder");
        exit                = &AddSpot<NextLevelPlaceholder>("Untagged", &holder);
        levelLabel          = &scene->CreateObject("Level", &holder).Add<UiText>();
        exit->levelText     = *levelLabel;
        engine.Step();
        return *exit;
    }
    NextLevelPlaceholder* exit       = nullptr;
    UiText*               levelLabel = nullptr;
};

// Unlike a machine spot, the exit takes what there is even when it does not cover the price. After
// 49 units the balance is 2951 and the price 9951, so the fiftieth tick pays 2951 and leaves 7000
// to pay.
TEST_F(ExitSpot, LevelTwoTakesTheWholeBalanceOnTheFiftiethTick) {
    NextLevelPlaceholder& spot = AddExit(2);
    EXPECT_EQ(spot.Price(), 10000);
    EXPECT_EQ(label->text, "10k");
    EXPECT_EQ(levelLabel->text, "Level 2");
    game->SetBalance(3000);
    Enter();
    ASSERT_TRUE(PayFor(0));
    EXPECT_EQ(label->text, "9999") << "the plain price after the first payment";
    Frames(100);
    ASSERT_EQ(payments.size(), 50u);
    EXPECT_EQ(Units(), 49);
    EXPECT_EQ(payments[49].amount, 3000 - 49);
    EXPECT_EQ(game->GetBalance(), 0);
    EXPECT_EQ(spot.Price(), 7000);
    EXPECT_EQ(label->text, "7000");
    EXPECT_EQ(Raised("OnLevelSuccess"), 0);
}

// Of the price of 5000, 49 units leave 4951, which the balance of 5951 covers, so 1000 is left
// over.
TEST_F(ExitSpot, PaidInFullOnTheFiftiethTickTheLevelIsWonOnce) {
    NextLevelPlaceholder& spot = AddExit(1);
    EXPECT_EQ(label->text, "5k");
    EXPECT_EQ(levelLabel->text, "Level 1");
    game->SetBalance(6000);
    const Ref<SceneObject> object = Ref<SceneObject>(spot.Object());
    Enter();
    ASSERT_TRUE(RunUntil([&] { return !object; }, 2.0));
    // Waiting longer than a full run of fifty ticks gives a second payment or a second win time to
    // show.
    Frames(60);
    EXPECT_EQ(payments.size(), 50u);
    EXPECT_EQ(game->GetBalance(), 1000);
    EXPECT_EQ(Raised("OnLevelSuccess"), 1);
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 2) << "the game flow advanced the level";
}

TEST_F(ExitSpot, AStoredLevelBelowOneIsLevelOne) {
    NextLevelPlaceholder& spot = AddExit(-3);
    EXPECT_EQ(spot.Price(), 5000);
    EXPECT_EQ(levelLabel->text, "Level 1");
}

// The price is 5000 per level. 429496 x 5000 = 2147480000 still fits an int32_t, while one level
// more gives 2147485000, above the limit of 2147483647, and is held there.
TEST(ExitPrice, HoldsAtTheLargestNumberInsteadOfWrapping) {
    EXPECT_EQ(NextLevelPlaceholder::PriceOf(429496), 2147480000);
    EXPECT_EQ(NextLevelPlaceholder::PriceOf(429497), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(NextLevelPlaceholder::PriceOf(std::numeric_limits<int32_t>::max()),
              std::numeric_limits<int32_t>::max());
}

} // namespace
} // namespace gym::test
