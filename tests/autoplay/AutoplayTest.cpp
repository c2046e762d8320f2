// The autoplay player wins real levels end to end, through the joystick and taps only: from an
// empty data folder, level after level, and from a stored level (a replayed scene above 10).
#include "autoplay/Autoplay.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "../TestHost.h"
#include "app/GameHost.h"
#include "core/GameManager.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "ui/InGameViewManager.h"
#include "ui/OnBoardingManager.h"

namespace gym::test {
namespace {

class AutoplayGame : public ::testing::Test {
protected:
    AutoplayGame() {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
        Random::Seed(5);
        host.GetEngine().Clock().frameLength = 1.0 / 60.0;
        std::string error;
        loaded    = host.LoadAssets(GameHost::SourceAssets(), error);
        loadError = error;
    }
    ~AutoplayGame() override {
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    Engine&      Eng() { return host.GetEngine(); }
    GameManager* Game() { return FindComponent<GameManager>(); }

    // Boots as a launch does.
    void Boot() {
        ASSERT_TRUE(Eng().LoadSceneNow("Boot")) << Eng().LastLoadError();
        for (int i = 0; i < 600 && !Game(); ++i) Eng().Step();
        ASSERT_NE(Game(), nullptr) << "no level scene after boot";
    }

    // Plays until the level after the current one is loaded, at most `minutes` of game time;
    // the game time it took, or a negative number when it did not get there.
    double WinLevel(double minutes) {
        const int32_t          next = Game()->currentLevel + 1;
        const Ref<GameManager> playing(Game());
        const double           start = Eng().Clock().now;
        while (Eng().Clock().now - start < minutes * 60.0) {
            const int32_t won = bot.Current().levelsWon;
            bot.Step(Eng());
            if (bot.Current().levelsWon != won && Game()) balanceAtWin = Game()->GetBalance();
            Eng().Step();
            longestStall = std::max(longestStall, host.Navigation().LongestStall().seconds);
            // A new scene's manager: the next level is being played.
            GameManager* game = Game();
            if (game && !playing && game->currentLevel == next) {
                scene = Eng().CurrentScene()->Name();
                return Eng().Clock().now - start;
            }
        }
        return -1.0;
    }

    MemorySettingsStore store;
    GameHost            host;
    Autoplay            bot;
    bool                loaded = false;
    std::string         loadError;
    std::string         scene;
    int32_t             balanceAtWin = -1;
    float               longestStall = 0.0f; ///< of any walker in the levels played, seconds
};

TEST_F(AutoplayGame, FromAnEmptyDataFolderWinsLevel1ThenLevel2CarryingTheBalance) {
    Boot();
    scene = Eng().CurrentScene()->Name();
    ASSERT_EQ(scene, "Level1");
    const double first = WinLevel(20.0);
    ASSERT_GT(first, 0.0) << "Level1 not won in 20 game minutes; balance " << Game()->GetBalance();
    EXPECT_EQ(scene, "Level2");
    EXPECT_EQ(bot.Current().levelsWon, 1);
    EXPECT_EQ(Load(keys::CURRENT_LEVEL), 2);
    // The balance left after the exit is the balance the next level starts with.
    for (int i = 0; i < 30; ++i) {
        bot.Step(Eng());
        Eng().Step();
    }
    const InGameViewManager* hud = FindComponent<InGameViewManager>();
    ASSERT_NE(hud, nullptr);
    EXPECT_GE(balanceAtWin, 0);
    EXPECT_EQ(Load(keys::BALANCE), hud->Balance());
    EXPECT_EQ(hud->Balance(), balanceAtWin);
    // The shop's purchases lasted one level.
    EXPECT_EQ(Load(keys::CHARGESPEED), 0);

    const double second = WinLevel(40.0);
    ASSERT_GT(second, 0.0) << "Level2 not won in 40 game minutes; balance " << Game()->GetBalance();
    EXPECT_EQ(scene, "Level3");
    EXPECT_EQ(bot.Current().levelsWon, 2);
    EXPECT_LT(longestStall, 5.0f);
    std::printf("levels 1 and 2: longest stall of a walker %.1f s\n", longestStall);
}

// From an empty store the guide keeps the drink zone of Level2 hidden until a customer at its
// treadmill asks for energy drinks. With this seed the treadmill's first customer wants water
// while the kettlebell's waits for energy drinks: the player serves the water, earns, grows
// the gym and wins all the same.
TEST_F(AutoplayGame, FromAnEmptyStoreWinsALevelWhileTheGuideHidesTheDrinkZone) {
    Random::Seed(7);
    Store(keys::CURRENT_LEVEL, 2);
    Boot();
    ASSERT_EQ(Eng().CurrentScene()->Name(), "Level2");
    const OnBoardingManager* guide = FindComponent<OnBoardingManager>();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(guide->drinkzone.Get(), nullptr);
    // Until the treadmill's first customer stands in place.
    const CustomerController* first = nullptr;
    for (int i = 0; i < 60 * 120 && !first; ++i) {
        bot.Step(Eng());
        Eng().Step();
        std::vector<CustomerController*> customers;
        FindAllComponents(customers);
        for (const CustomerController* c : customers) {
            const MachineController* machine = c->GetCurrentMachine();
            if (c->IsInPlace() && machine && machine->machineType == MachineType::Treadmill) first = c;
        }
    }
    ASSERT_NE(first, nullptr) << "no customer at the treadmill in two game minutes";
    ASSERT_EQ(first->drinktype, CustomerController::DrinkType::WATER) << "this seed no longer shows the case";
    EXPECT_FALSE(guide->drinkzone.Get()->ActiveInHierarchy());

    const double took = WinLevel(40.0);
    ASSERT_GT(took, 0.0) << "Level2 not won from an empty store in 40 game minutes; balance "
                         << Game()->GetBalance();
    EXPECT_EQ(scene, "Level3");
}

// From an empty store Level2 starts with its supply zones hidden by the guide, and the player
// buys an assistant once it can pay for one. Whoever marks a customer served has handed it
// drinks first: no customer is ever marked served still wanting all it asked for. (Here both
// zones are out before the assistant comes; the case of an assistant while the drink zone is
// still hidden is played in the staff tests, behind the main menu.)
// The play ends two minutes after the last of the staff plan is bought (the third assistant,
// the assistants' capacity, VIP clients), about 700 s into the level: every kind of staff and
// customer is serving and being served by then, and the rest of the level, paying the exit in
// instalments, is more of the same.
TEST(AutoplayStaff, NoCustomerIsMarkedServedWithNothingHandedOver) {
    // A customer keeps its mark and its count of drinks for seconds once served (its drinks
    // fly in, it drinks, it walks out), so a look every quarter second sees every one.
    constexpr uint64_t kLookEveryFrames = 15;
    constexpr double   kAfterThePlan    = 120.0;
    const auto         bought           = [](const Autoplay& bot, const char* item) {
        const std::vector<std::string>& list = bot.Current().bought;
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    for (const uint64_t seed : {1, 2, 3}) {
        {
            GameHost host;
            TestHost testHost(host.Parts(), seed);
            host.GetEngine().Clock().frameLength = 1.0 / 60.0;
            std::string error;
            ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
            Engine& engine = host.GetEngine();
            Store(keys::CURRENT_LEVEL, 2);
            ASSERT_TRUE(engine.LoadSceneNow("Boot"));
            Autoplay                         bot;
            std::set<uint32_t>               served; // by object id: copies are recycled
            int                              empty = 0, marked = 0, vips = 0;
            double                           planBought = -1.0;
            std::vector<CustomerController*> customers;
            while (engine.Clock().now < 1500.0 && bot.Current().levelsWon == 0 &&
                   (planBought < 0.0 || engine.Clock().now < planBought + kAfterThePlan)) {
                bot.Step(engine);
                engine.Step();
                if (planBought < 0.0 && bought(bot, "BuyAssissant3") &&
                    bought(bot, "BuyAssisstantCapacity") && bought(bot, "BuyVIPClient")) {
                    planBought = engine.Clock().now;
                }
                if (engine.Clock().frame % kLookEveryFrames != 0) continue;
                customers.clear();
                FindAllComponents(customers);
                for (const CustomerController* c : customers) {
                    if (!c->HasDrinked() || !served.insert(c->Object().Id()).second) continue;
                    ++marked;
                    if (c->customertype == CustomerController::CustomerType::VIP) ++vips;
                    if (c->nbrdrinks == c->startdrinksnbr) ++empty;
                }
            }
            std::printf("seed %d: %.0f s played, staff plan bought at %.0f s, %d customers served, %d VIP\n",
                        static_cast<int>(seed), engine.Clock().now, planBought, marked, vips);
            EXPECT_GE(planBought, 0.0)
                << "seed " << seed << ": the staff plan was not bought by " << engine.Clock().now << " s";
            EXPECT_GT(marked, 100) << "seed " << seed;
            EXPECT_GT(vips, 0) << "seed " << seed << ": no VIP client served";
            EXPECT_EQ(empty, 0) << "seed " << seed << ": " << empty << " of " << marked
                                << " customers marked served with nothing handed over";
        }
    }
}

// Staff pay off: over several seeds Level3, the first level whose gym one runner cannot keep
// busy on its own, is won sooner with staff bought than without. (Level1's six treadmills are
// served by the runner alone as fast as their customers come.)
TEST(AutoplayStaff, WinsLevel3FasterWithStaffThanWithout) {
    double minutes[2] = {0, 0}; // with staff, without
    for (const uint64_t seed : {1, 2, 3}) {
        for (int solo = 0; solo < 2; ++solo) {
            {
                GameHost host;
                TestHost testHost(host.Parts(), seed);
                StoredSettings::Set("CURRENT_LEVEL", 3);
                // Revealed in levels 1 and 2: Level3 has no treadmill whose customers could show them.
                StoredSettings::Set("IS_DRINK_HELP_SHOWN", 1);
                StoredSettings::Set("IS_WATER_HELP_SHOWN", 1);
                host.GetEngine().Clock().frameLength = 1.0 / 60.0;
                std::string error;
                ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
                Engine& engine = host.GetEngine();
                ASSERT_TRUE(engine.LoadSceneNow("Boot"));
                Autoplay::Settings settings;
                settings.buyStaff = solo == 0;
                Autoplay bot(settings);
                while (engine.Clock().now < 3600.0 && bot.Current().levelsWon == 0) {
                    bot.Step(engine);
                    engine.Step();
                }
                EXPECT_EQ(bot.Current().levelsWon, 1)
                    << "seed " << seed << (solo ? " without" : " with") << " staff";
                minutes[solo] += engine.Clock().now / 60.0;
            }
        }
    }
    EXPECT_LT(minutes[0], minutes[1])
        << "with staff " << minutes[0] / 3 << " min, without " << minutes[1] / 3;
}

// A stored level opens its scene; above 10 the drawn scene is replayed and its number kept.
struct StoredLevelCase {
    int32_t     level;
    int32_t     lastRandom; // 0: not stored
    int32_t     balance;    // stored balance at the start
    const char* scene;      // played
    const char* nextScene;  // loaded after the win
    double      minutes;
};

class AutoplayFromStoredLevel : public AutoplayGame, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(AutoplayFromStoredLevel, WinsTheStoredLevel) {
    const StoredLevelCase c = GetParam();
    Store(keys::CURRENT_LEVEL, c.level);
    if (c.lastRandom) Store(keys::LAST_RANDOM_LEVEL, c.lastRandom);
    Store(keys::BALANCE, c.balance);
    // A player reaches these levels having revealed both supply zones in levels 1 and 2; the
    // levels without a treadmill could reveal neither.
    Store(keys::IS_DRINK_HELP_SHOWN, 1);
    Store(keys::IS_WATER_HELP_SHOWN, 1);
    Boot();
    scene = Eng().CurrentScene()->Name();
    ASSERT_EQ(scene, c.scene);
    ASSERT_EQ(Game()->currentLevel, c.level);
    const double took = WinLevel(c.minutes);
    ASSERT_GT(took, 0.0) << "level " << c.level << " not won in " << c.minutes << " game minutes; balance "
                         << Game()->GetBalance();
    EXPECT_EQ(scene, c.nextScene);
    EXPECT_EQ(Load(keys::CURRENT_LEVEL), c.level + 1);
    // No walker (customer, assistant, cashier) stands held for more than a few seconds.
    EXPECT_LT(longestStall, 5.0f);
    std::printf("level %d: longest stall of a walker %.1f s over %.1f game minutes\n", c.level, longestStall,
                took / 60.0);
    if (c.lastRandom) {
        EXPECT_EQ(Load(keys::LAST_RANDOM_LEVEL), c.lastRandom);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplayFromStoredLevel,
                         // Level 11's exit costs 55000: a saved balance keeps the game short.
                         ::testing::Values(StoredLevelCase{5, 0, 0, "Level5", "Level6", 75.0},
                                           StoredLevelCase{11, 7, 40000, "Level7", "Level7", 60.0}),
                         [](const auto& param) { return "Level" + std::to_string(param.param.level); });

} // namespace
} // namespace gym::test
