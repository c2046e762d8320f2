// The staff and the guide in the real Level1: bought workers run the floor by themselves, and a
// first play follows the tutorial step by step, once per installation.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/Names.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "player/StackManager.h"
#include "staff/AssisstantController.h"
#include "staff/CashierController.h"

namespace gym::test {
namespace {

class LevelPlay : public ::testing::Test {
protected:
    LevelPlay() {
        Log::SetStderr(false);
        StoredSettings::Use(&store); // what a test stores while no game is open
        EventObserver::Set(
            [this](std::string_view name, const EventPayload&) { ++raised[std::string(name)]; });
    }
    ~LevelPlay() override {
        EventObserver::Clear();
        host.reset(); // then no game is open: the process's store is the one uninstalled
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }

    // A game on `progress`, seeded: one game at a time, the old one closes before the new one opens.
    void Open(uint64_t seed, SettingsStore& progress) {
        host.reset();
        host = std::make_unique<GameHost>();
        host->Parts().random.Seed(seed);
        host->Parts().settings.Use(&progress);
        std::string error;
        ASSERT_TRUE(host->LoadAssets(GameHost::SourceAssets(), error)) << error;
    }
    // A launch: the level loads, and the first tap starts the game.
    void Launch(uint64_t seed) {
        Open(seed, store);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Eng().LoadSceneNow("Level1")) << Eng().LastLoadError();
        Eng().Step();
        EventManager::OnGameStart().Raise();
        Eng().Step();
        runner = FindWithTag("Player");
        ASSERT_NE(runner, nullptr);
    }

    Engine&      Eng() { return host->GetEngine(); }
    SceneObject& Named(std::string_view name) { return *Eng().CurrentScene()->FindRoot(name); }
    // The arrow of a place hangs below it; the treadmill and money arrows stand on their own.
    SceneObject& Arrow(std::string_view name) {
        SceneObject* own = Eng().CurrentScene()->FindRoot("Arrows")->FindChild(name);
        return own ? *own : *Named(name).FindChild("Arrow");
    }
    int32_t Balance() { return GameManager::Instance() ? GameManager::Instance()->GetBalance() : -1; }
    bool    RunUntil(const std::function<bool()>& done, double seconds) {
           for (int i = 0; i < static_cast<int>(seconds * 60.0) + 1; ++i) {
               Eng().Step();
               if (done()) return true;
        }
           return false;
    }
    void Put(const Vec3& at) {
        Teleport(*runner, at);
        Eng().Step();
        Eng().Step();
    }
    CustomerController* WaitingAt(MachineController& machine) {
        SceneObject* c        = machine.currentcustomer.Get();
        auto*        customer = c ? c->Get<CustomerController>() : nullptr;
        return customer && customer->IsInPlace() && !customer->HasDrinked() ? customer : nullptr;
    }

    MemorySettingsStore        store;
    std::unique_ptr<GameHost>  host;
    SceneObject*               runner = nullptr;
    std::map<std::string, int> raised;
};

// Bought staff keep Level1 going on their own for ten minutes while the runner stands still.
TEST_F(LevelPlay, BoughtStaffRunTheFloorWhileTheRunnerStandsStill) {
    for (const StoredKey& key : {keys::CASHIER, keys::ASSISSANT1, keys::ASSISSANT2, keys::ASSISSANT3})
        Store(key, 1);
    Launch(7);
    std::vector<AssisstantController*> assistants;
    FindAllComponents(assistants);
    ASSERT_EQ(assistants.size(), 3u);
    ASSERT_NE(FindComponent<CashierController>(), nullptr);
    MachineController& machine = *Named("Treadmill").Get<MachineController>();
    const Vec3         stand   = runner->Position();

    constexpr double kMinutes = 10.0, kLongestWait = 60.0;
    int32_t          lowest   = Balance();
    bool             onlyGrew = true;
    int              served = 0, payouts = 0;
    double           waitingSince = -1.0, shownSince = -1.0, longestWait = 0.0, longestPayout = 0.0;
    for (int frame = 0; frame < static_cast<int>(kMinutes * 60.0 * 60.0); ++frame) {
        Eng().Step();
        const double  now     = Eng().Clock().now;
        const int32_t balance = Balance();
        onlyGrew              = onlyGrew && balance >= lowest;
        lowest                = balance;
        const bool waiting    = WaitingAt(machine) != nullptr;
        if (waiting && waitingSince < 0.0) waitingSince = now;
        if (!waiting && waitingSince >= 0.0) {
            longestWait  = std::max(longestWait, now - waitingSince);
            waitingSince = -1.0;
            ++served;
        }
        const bool ready = machine.IsMoneyShown() && !machine.IsMoneyCollected();
        if (ready && shownSince < 0.0) shownSince = now;
        if (!ready && shownSince >= 0.0) {
            longestPayout = std::max(longestPayout, now - shownSince);
            shownSince    = -1.0;
            ++payouts;
        }
    }
    const double end = Eng().Clock().now;
    EXPECT_TRUE(onlyGrew);
    EXPECT_GT(Balance(), 0);
    EXPECT_GE(served, 20) << "customers served in ten minutes";
    EXPECT_GE(payouts, served - 1) << "every payout collected";
    EXPECT_LT(longestWait, kLongestWait);
    EXPECT_LT(longestPayout, kLongestWait);
    EXPECT_LT(waitingSince >= 0.0 ? end - waitingSince : 0.0, kLongestWait)
        << "the last customer is being served";
    EXPECT_LT(shownSince >= 0.0 ? end - shownSince : 0.0, kLongestWait)
        << "the last payout is being collected";
    EXPECT_LT(glm::distance(runner->Position(), stand), 0.01f) << "the runner never moved";
}

// Bought staff work while the main menu is still up: every pile the cashier collects before
// the first tap is in the balance the HUD shows once the game starts.
TEST_F(LevelPlay, MoneyTheCashierCollectsBeforeTheFirstTapCounts) {
    // A player who has bought staff has been shown both supply zones (behind the menu the
    // guide reveals nothing, so a zone not yet revealed would stay hidden until the tap).
    for (const StoredKey& key : {keys::CASHIER, keys::ASSISSANT1, keys::ASSISSANT2, keys::IS_WATER_HELP_SHOWN,
                                 keys::IS_DRINK_HELP_SHOWN})
        Store(key, 1);
    Store(keys::BALANCE, 35);
    Open(11, store);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Eng().LoadSceneNow("Level1")) << Eng().LastLoadError();
    for (int frame = 0; frame < 120 * 60; ++frame) Eng().Step(); // two minutes at the main menu
    const int piles = raised["OnCollectMoney"];
    ASSERT_GT(piles, 10) << "the cashier collected nothing before the tap";
    EXPECT_EQ(Load(keys::BALANCE), 35 + 10 * piles);
    // Customers left money behind the menu, but nobody saw the money arrow's help step.
    EXPECT_EQ(raised["OnShowMoneyArrow"], 0);
    EXPECT_EQ(Load(keys::IS_MONEY_HELP_SHOWN), 0) << "a help step used up behind the menu";

    EventManager::OnGameStart().Raise();
    Eng().Step();
    EXPECT_EQ(Balance(), 35 + 10 * piles) << "the HUD starts from every pile collected";
    EXPECT_EQ(raised["OnShowMoneyArrow"], 1) << "the held step runs once play begins";
    EXPECT_EQ(Load(keys::IS_MONEY_HELP_SHOWN), 1);
}

// A relaunch of Level2 after buying an assistant once the water zone was shown but before the
// drink zone was: behind the main menu the assistant works, energy customers arrive, and the
// drink zone's reveal waits for the tap. An assistant that has only water leaves them waiting:
// nobody is marked served with all it asked for still to come.
TEST_F(LevelPlay, BehindTheMenuAnAssistantWithOnlyWaterLeavesEnergyCustomersWaiting) {
    for (const uint64_t seed : {1, 2, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MemorySettingsStore fresh; // each launch on an installation of its own
        StoredSettings::Use(&fresh);
        for (const StoredKey& key : {keys::ASSISSANT1, keys::IS_WATER_HELP_SHOWN}) Store(key, 1);
        Store(keys::CURRENT_LEVEL, 2);
        Open(seed, fresh);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Eng().LoadSceneNow("Level2")) << Eng().LastLoadError();
        std::map<uint32_t, bool>         marked; // customer object id: served with nothing handed over
        std::vector<CustomerController*> customers;
        int                              waited = 0; // frames an energy customer stood waiting
        const auto                       watch  = [&] {
            customers.clear();
            FindAllComponents(customers);
            for (const CustomerController* c : customers) {
                if (c->drinktype == CustomerController::DrinkType::ENERGY && c->IsInPlace()) ++waited;
                if (c->HasDrinked() && !marked.contains(c->Object().Id()))
                    marked[c->Object().Id()] = c->nbrdrinks == c->startdrinksnbr;
            }
        };
        for (int frame = 0; frame < 150 * 60; ++frame) { // two and a half minutes at the menu
            Eng().Step();
            ASSERT_EQ(FindWithTag(tags::DRINKZONE), nullptr) << "the drink zone revealed behind the menu";
            watch();
        }
        ASSERT_GT(waited, 60) << "no energy customer waited behind the menu";
        const auto empty =
            std::count_if(marked.begin(), marked.end(), [](const auto& m) { return m.second; });
        EXPECT_EQ(empty, 0) << "of " << marked.size() << " marked served behind the menu";
        host.reset();
        StoredSettings::Use(&store);
    }
}

// The runner serves Level1's treadmill by hand from a fresh installation. The guide reveals the
// gym step by step, each step once; a second launch repeats none of it.
class FirstPlay : public LevelPlay {
protected:
    static constexpr Vec3 kStand{0, 0, 5};

    MachineController& Treadmill() { return *Named("Treadmill").Get<MachineController>(); }
    bool               Active(SceneObject& o) { return o.ActiveInHierarchy(); }
    int                Raised(const std::string& name) { return raised[name]; }

    // Fetches what the waiting customer wants, hands it over, waits for the payout and collects
    // it; checks that each help step has come `stepsSeen` times so far.
    void ServeOne(int stepsSeen = 1) {
        MachineController&  machine  = Treadmill();
        CustomerController* customer = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (customer = WaitingAt(machine)) != nullptr; }, 30.0));
        const bool        water = customer->drinktype == CustomerController::DrinkType::WATER;
        SceneObject&      zone  = Named(water ? "WaterZone" : "DrinkZone");
        SceneObject&      arrow = Arrow(water ? "WaterZone" : "DrinkZone");
        const std::string kind  = water ? "Water" : "Drink";
        ASSERT_TRUE(Active(zone)) << "a treadmill customer reveals the zone of its kind";
        EXPECT_EQ(Raised("OnShow" + kind + "Zone"), stepsSeen);

        Put(zone.Position());
        EXPECT_FALSE(Active(arrow)) << "entering the zone hides its arrow";
        EXPECT_EQ(Raised("OnHide" + kind + "ZoneArrow"), stepsSeen) << "once per installation";
        const int32_t wanted  = customer->nbrdrinks;
        StackManager& carried = *runner->Get<StackManager>();
        ASSERT_TRUE(RunUntil([&] { return (water ? carried.nbrwater : carried.nbrenergy) >= wanted; }, 30.0));

        Put(kStand);
        EXPECT_EQ(Raised("OnShowTreadmillArrow"), stepsSeen) << "shown once per installation";
        Put(machine.Object().TransformPoint({1.0f, 0.0f, -1.0f}));
        EXPECT_FALSE(Active(Arrow("TreadmillArrow"))) << "entering a machine hides the treadmill arrow";
        ASSERT_TRUE(RunUntil([&] { return machine.IsMoneyShown(); }, 30.0));
        EXPECT_EQ(Raised("OnShowMoneyArrow"), stepsSeen);
        Put(kStand);
        Put(machine.Object().TransformPoint({1.0f, 0.0f, -1.0f}));
        EXPECT_FALSE(Active(Arrow("MoneyArrow"))) << "collecting hides the money arrow";
        ASSERT_TRUE(RunUntil([&] { return !machine.IsMoneyShown(); }, 5.0));
        Eng().Advance(60); // the coins land
        Put(kStand);
    }
    bool AllFlagsSet() {
        for (const StoredKey& flag :
             {keys::IS_DRINK_HELP_SHOWN, keys::IS_DRINK_ARROW_HELP_SHOWN, keys::IS_WATER_HELP_SHOWN,
              keys::IS_WATER_ARROW_HELP_SHOWN, keys::IS_TREADMILL_ARROW_HELP_SHOWN, keys::IS_MONEY_HELP_SHOWN,
              keys::IS_PLACEHOLDER_HELP_SHOWN, keys::IS_PLACEHOLDER_ARROW_HELP_SHOWN,
              keys::IS_UPGRADE_HELP_SHOWN, keys::IS_UPGRADE_ARROW_HELP_SHOWN}) {
            if (Load(flag) != 1) return false;
        }
        return true;
    }
};

TEST_F(FirstPlay, RevealsTheGymStepByStepOnceAndASecondLaunchRepeatsNone) {
    Launch(3);
    // The places wait hidden, their arrows with them; the treadmill and money arrows too.
    for (const char* hidden : {"DrinkZone", "WaterZone", "UpgradeZone", "FirstMachineSpot"}) {
        EXPECT_FALSE(Active(Named(hidden))) << hidden;
        EXPECT_TRUE(Arrow(hidden).ActiveSelf()) << hidden << ": its arrow comes with it";
    }
    for (const char* arrow : {"TreadmillArrow", "MoneyArrow"}) EXPECT_FALSE(Active(Arrow(arrow))) << arrow;

    for (int served = 0; served < 12 && !AllFlagsSet(); ++served) {
        ServeOne();
        if (HasFatalFailure()) return;
        // Money past 100 reveals the first machine spot, past 200 the upgrade zone.
        if (Raised("OnShowPlaceholderZone") == 1 && Raised("OnHidePlaceholderArrow") == 0) {
            EXPECT_GT(Balance(), 100);
            ASSERT_TRUE(Active(Named("FirstMachineSpot")));
            EXPECT_TRUE(Active(Arrow("FirstMachineSpot")));
            Put(Named("FirstMachineSpot").Position());
            EXPECT_FALSE(Active(Arrow("FirstMachineSpot")));
            Put(kStand);
        }
        if (Raised("OnShowUpgradeZone") == 1 && Raised("OnHideUpgradeZoneArrow") == 0) {
            EXPECT_GT(Balance(), 200);
            ASSERT_TRUE(Active(Named("UpgradeZone")));
            EXPECT_TRUE(Active(Arrow("UpgradeZone")));
            Put(Named("UpgradeZone").Position());
            EXPECT_FALSE(Active(Arrow("UpgradeZone")));
            EventManager::OnHideUpgradeView().Raise(); // the shop is closed again
            Put(kStand);
        }
    }
    ASSERT_TRUE(AllFlagsSet());
    // Each reveal and each arrow came once; every reveal had its help view.
    for (const char* step :
         {"OnShowDrinkZone", "OnShowWaterZone", "OnHideDrinkZoneArrow", "OnHideWaterZoneArrow",
          "OnShowTreadmillArrow", "OnShowMoneyArrow", "OnShowPlaceholderZone", "OnHidePlaceholderArrow",
          "OnShowUpgradeZone", "OnHideUpgradeZoneArrow"})
        EXPECT_EQ(Raised(step), 1) << step;
    EXPECT_EQ(Raised("OnShowHelp"), 6);

    // The second launch: every place stands, every arrow is hidden, no help view comes.
    raised.clear();
    Launch(4);
    for (const char* place : {"DrinkZone", "WaterZone", "UpgradeZone", "FirstMachineSpot"})
        EXPECT_TRUE(Active(Named(place))) << place;
    for (const char* arrow :
         {"DrinkZone", "WaterZone", "TreadmillArrow", "MoneyArrow", "UpgradeZone", "FirstMachineSpot"})
        EXPECT_FALSE(Active(Arrow(arrow))) << arrow;
    ServeOne(0);
    ServeOne(0);
    EXPECT_EQ(Raised("OnShowHelp"), 0);
    for (const auto& [name, count] : raised) {
        if (count > 0 && name.rfind("OnShow", 0) == 0 && name != "OnShowUpgradeView")
            ADD_FAILURE() << name << " raised again";
    }
}

} // namespace
} // namespace gym::test
