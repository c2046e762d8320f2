/*
 * Drives the game manager through a real engine and checks level choice, saved progress,
 * analytics, help steps and the placing of zones. GameFlow routes the static settings and
 * analytics to its own members and supplies scenes from code; ZoneWalk swaps in scenes whose
 * manager has tagged templates. A typical test writes stored values, loads a scene, raises events
 * or steps the engine, then reads back the store, the manager or the scene. Stored values must be
 * written before the load, because the manager reads them when it is created, and a restart loads
 * its scene on the next Step.
 */
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "../platform/TestComponents.h"
#include "core/AutoLoading.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/LevelRule.h"
#include "core/StoredKeys.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace gym {
namespace {

// A fresh store and analytics recorder for every test; level scenes made in code, each with
// one GameManager.
class GameFlow : public ::testing::Test {
protected:
    GameFlow() {
        StoredSettings::Use(&store);
        Analytics::Use(&analytics);
        // A fixed seed makes the random level draws repeat from run to run.
        Random::Seed(7);
        engine.SetSceneSource([this](std::string_view name, std::string&) {
            // Each name asked for is noted, so tests can check which scenes were loaded and how
            // often.
            requested.emplace_back(name);
            auto scene = std::make_unique<Scene>(std::string(name));
            scene->CreateObject("GameManager").Add<GameManager>();
            return scene;
        });
    }
    // The static pointers are cleared before the members they point to are destroyed.
    ~GameFlow() override {
        StoredSettings::Use(nullptr);
        Analytics::Use(nullptr);
    }

    // Looked up afresh on each call, because loading a scene replaces the manager; a pointer kept
    // across a load would dangle.
    GameManager* Manager() { return FindComponent<GameManager>(); }

    MemorySettingsStore      store;
    RecordingAnalytics       analytics;
    // Declared after the store and the recorder, so it is destroyed before them.
    Engine                   engine;
    std::vector<std::string> requested;
};

struct LevelCase {
    int32_t level;
    int32_t lastRandom; // 0: never written
    int32_t scene;      // -1: any of 5..10, then stored
};
// How the case reads in test listings.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level " << c.level << " last " << c.lastRandom; }

class LevelRuleTest : public GameFlow, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelRuleTest, ChoosesTheSceneByTheLevelRule) {
    const LevelCase c = GetParam();
    // A lastRandom of 0 leaves the key absent, which is a different case from a stored 0.
    if (c.lastRandom != 0) StoredSettings::Set("LAST_RANDOM_LEVEL", c.lastRandom);
    const int32_t n = LevelSceneNumber(c.level);
    if (c.scene > 0) {
        EXPECT_EQ(n, c.scene);
    } else {
        EXPECT_GE(n, 5);
        EXPECT_LE(n, 10);
        // The default of 1 lies outside 5 to 10, so a key that was never written cannot pass this
        // check.
        EXPECT_EQ(StoredSettings::Get("LAST_RANDOM_LEVEL", 1), n) << "stored before the scene is named";
    }
    // Levels up to ten have their own scene, so choosing one must not store a draw.
    if (c.level <= 10) {
        EXPECT_FALSE(StoredSettings::Has("LAST_RANDOM_LEVEL") && c.lastRandom == 0);
    }
}

// The cases cover both sides of level 10. A stored 2, 3 or 4 is kept although a draw gives 5 to
// 10, while a stored 1 counts as no draw yet: level 11 with last 1 draws anew.
INSTANTIATE_TEST_SUITE_P(Levels, LevelRuleTest,
                         ::testing::Values(LevelCase{1, 0, 1}, LevelCase{10, 0, 10}, LevelCase{11, 0, -1},
                                           LevelCase{12, 0, -1}, LevelCase{11, 6, 6}, LevelCase{25, 7, 7},
                                           LevelCase{11, 1, -1}, LevelCase{11, 2, 2}, LevelCase{14, 3, 3},
                                           LevelCase{30, 4, 4}));

TEST_F(GameFlow, LevelAboveTenReplaysTheDrawnScene) {
    // The first call draws a scene and stores it; the later levels find the stored number and
    // reuse it.
    const int32_t first = LevelSceneNumber(11);
    for (int32_t level : {12, 13, 40}) EXPECT_EQ(LevelSceneNumber(level), first);
    EXPECT_EQ(LevelSceneName(first), "Level" + std::to_string(first));
}

TEST_F(GameFlow, StoredValuesThatNameNoSceneFallBackSafely) {
    Log::SetStderr(false);
    LogCapture log;
    EXPECT_EQ(LevelSceneNumber(0), 1);
    EXPECT_EQ(LevelSceneNumber(-4), 1);
    // 42 names no scene, so it is dropped and a new number from 5 to 10 is drawn.
    StoredSettings::Set("LAST_RANDOM_LEVEL", 42);
    const int32_t n = LevelSceneNumber(11);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 10);
    // One line for each bad value: level 0, level -4 and the stored 42.
    EXPECT_EQ(log.Lines().size(), 3u);
    Log::SetStderr(true);
}

TEST_F(GameFlow, AStoredLevelBelowOneIsLevelOneThroughout) {
    StoredSettings::Set("CURRENT_LEVEL", -5);
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    EXPECT_EQ(Manager()->currentLevel, 1);
    // Forgets the load above, so that only the restart's request is left to compare.
    requested.clear();
    Manager()->GameRestart();
    engine.Step();
    EXPECT_EQ(requested, std::vector<std::string>{"Level1"});
    EXPECT_EQ(Manager()->currentLevel, 1);
    EventManager::OnLevelSuccess().Raise();
    // The level counts on from the corrected 1, giving 2; counting from the stored -5 would give
    // -4.
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 2);
}

TEST_F(GameFlow, TheLevelNumberHoldsAtTheLargestNumber) {
    // Adding one to this value would overflow a signed int, so success has to leave the level
    // where it is.
    StoredSettings::Set("CURRENT_LEVEL", std::numeric_limits<int32_t>::max());
    StoredSettings::Set("LAST_RANDOM_LEVEL", 8);
    ASSERT_TRUE(engine.LoadSceneNow("Level8"));
    EventManager::OnLevelSuccess().Raise();
    EXPECT_EQ(Manager()->currentLevel, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), std::numeric_limits<int32_t>::max());
}

TEST_F(GameFlow, ManagerReadsTheLevelWhenCreatedAndSendsGameStartedAtStartUp) {
    StoredSettings::Set("CURRENT_LEVEL", 3);
    ASSERT_TRUE(engine.LoadSceneNow("Level3"));
    EXPECT_EQ(Manager()->currentLevel, 3);
    // Creating the manager sends nothing; the call goes out on the first Step.
    EXPECT_TRUE(analytics.Calls().empty());
    engine.Step();
    ASSERT_EQ(analytics.Calls().size(), 1u);
    EXPECT_EQ(analytics.Calls()[0].kind, AnalyticsCall::Kind::GameStarted);
}

TEST_F(GameFlow, QuitSendsTheBalanceAsTheScore) {
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    engine.Step();
    Manager()->SetBalance(734);
    engine.Quit();
    // The first call is the GameStarted from the Step above, so the quit is at index 1.
    ASSERT_EQ(analytics.Calls().size(), 2u);
    EXPECT_EQ(analytics.Calls()[1].kind, AnalyticsCall::Kind::GameFinished);
    EXPECT_EQ(analytics.Calls()[1].score, 734.0f);
}

TEST_F(GameFlow, StartAndGameOverFollowTheirEvents) {
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    EventManager::OnGameStart().Raise();
    EventManager::OnLevelFail().Raise();
    // A second failure must leave the game over and not switch it back.
    EventManager::OnLevelFail().Raise();
    EXPECT_TRUE(Manager()->IsGameStarted());
    EXPECT_TRUE(Manager()->IsGameOver());
}

TEST_F(GameFlow, LevelSuccessClearsThePerLevelProgressAndAdvancesTheLevel) {
    StoredSettings::Set("CURRENT_LEVEL", 3);
    StoredSettings::Set("ACTIVATED_ZONES", 4);
    StoredSettings::Set("CASHIER", 1);
    StoredSettings::Set("EXIT_PAID", 1200);
    StoredSettings::Set("SPOT2_PAID", 40);
    StoredSettings::Set("IS_MONEY_HELP_SHOWN", 1);
    StoredSettings::Set("LAST_RANDOM_LEVEL", 6);
    ASSERT_TRUE(engine.LoadSceneNow("Level3"));
    Manager()->SetBalance(55);
    EventManager::OnLevelSuccess().Raise();
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), 4);
    // Walks the game's own reset list, so a key added there is checked here too. The default of -1
    // tells a key that was set to 0 from one that is absent.
    for (const StoredKey& key : keys::kLevelResetKeys) {
        if (key.name != "CURRENT_LEVEL") {
            EXPECT_EQ(StoredSettings::Get(key.name, -1), 0) << key.name;
        }
    }
    EXPECT_EQ(StoredSettings::Get("IS_MONEY_HELP_SHOWN", 0), 1) << "help flags carry over";
    EXPECT_EQ(StoredSettings::Get("LAST_RANDOM_LEVEL", 1), 6);
    EXPECT_EQ(Manager()->nbractivatedzones, 0);
    EXPECT_EQ(Manager()->GetBalance(), 55) << "the mirror is left alone";
}

TEST_F(GameFlow, RestartLoadsTheChosenSceneOnceEvenWhenAskedTwice) {
    StoredSettings::Set("CURRENT_LEVEL", 11);
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    // The direct LoadSceneNow is already in the list and would spoil the count of one.
    requested.clear();
    // The screens' restart calls the manager, which also listens itself: two runs, one scene.
    Manager()->GameRestart();
    EventManager::OnGameRestart().Raise();
    engine.Step();
    ASSERT_EQ(requested.size(), 1u);
    // Read after the restart, since level 11 has no stored draw beforehand. The first run draws
    // and stores a number and the second finds it, so both ask for the same scene.
    const std::string expected = "Level" + std::to_string(StoredSettings::Get("LAST_RANDOM_LEVEL", 1));
    EXPECT_EQ(requested[0], expected);
    EXPECT_EQ(engine.CurrentScene()->Name(), expected);
}

struct Counter : ComponentOf<Counter> {
    static constexpr std::string_view kTypeName = "Counter";
    int*                              count     = nullptr;
    // Writes through count unchecked, so the pointer must be set before the event is raised.
    void                              Hit() { ++*count; }
};

TEST_F(GameFlow, HelpStepFiresOncePerStore) {
    int      fired   = 0;
    Scene&   scene   = engine.NewScene("Help");
    Counter& counter = scene.CreateObject("c").Add<Counter>();
    counter.count    = &fired;
    EventManager::OnShowMoneyArrow().Add<&Counter::Hit>(&counter);
    // The first call raises the event and stores the flag; the second finds the flag set, returns
    // false and raises nothing, so fired stays at 1.
    EXPECT_TRUE(ShowHelpOnce(keys::IS_MONEY_HELP_SHOWN, EventManager::OnShowMoneyArrow()));
    EXPECT_FALSE(ShowHelpOnce(keys::IS_MONEY_HELP_SHOWN, EventManager::OnShowMoneyArrow()));
    EventManager::OnShowMoneyArrow().Remove<&Counter::Hit>(&counter);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(StoredSettings::Get("IS_MONEY_HELP_SHOWN", 0), 1);
}

// The zone walk, with tagged stand-ins for the templates.
class ZoneWalk : public GameFlow {
protected:
    // Runs after the GameFlow constructor, so the scene source set here replaces the one set
    // there. It does not fill requested.
    ZoneWalk() {
        const char* names[] = {"Zone0", "Zone1",  "Zone2",  "Head0", "Head1",
                               "Head2", "Place0", "Place1", "Place2"};
        for (const char* n : names) {
            auto root = std::make_unique<SceneObject>(n);
            // Tag and name are the same, so a placed copy can be told by its tag.
            root->SetTag(n);
            engine.Templates().Add(n, std::move(root));
        }
        auto exit = std::make_unique<SceneObject>("Exit");
        exit->SetTag("Exit");
        engine.Templates().Add("Exit", std::move(exit));
        engine.SetSceneSource([this](std::string_view name, std::string&) {
            auto  scene = std::make_unique<Scene>(std::string(name));
            auto& gm    = scene->CreateObject("GameManager").Add<GameManager>();
            for (int k = 0; k < 3; ++k) {
                gm.zonesTemplates.push_back({engine.Templates().Find("Zone" + std::to_string(k))});
                gm.zonesHeadsTemplates.push_back({engine.Templates().Find("Head" + std::to_string(k))});
                gm.zonesPlaceholdersTemplates.push_back(
                    {engine.Templates().Find("Place" + std::to_string(k))});
            }
            gm.nextlevelTemplate = {engine.Templates().Find("Exit")};
            return scene;
        });
    }

    // The tag and z of the last object placed.
    std::pair<std::string, float> Last() {
        // Relies on new objects being added at the end of the root list. The scene source always
        // makes a GameManager, so the index cannot fall below 0.
        const Scene& s    = *engine.CurrentScene();
        SceneObject* last = s.Root(s.RootCount() - 1);
        return {last->Tag(), last->Position().z};
    }
};

TEST_F(ZoneWalk, FollowsTheWorkedWalk) {
    Log::SetStderr(false);
    LogCapture log;
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    struct Step {
        bool        zonePaid; // else: the last machine placeholder was bought
        std::string tag;
        float       z;
    };
    // A bought machine puts down the next placeholder, and paying for it puts the zone in its
    // place. Regular zones lie 5 apart: -7.5, then -12.5. The head stands 2.5 beyond its
    // placeholder, at -20 for -17.5, and the next placeholder follows 7.5 after it, at -27.5.
    const Step walk[] = {{false, "Place0", -7.5f},  {true, "Zone0", -7.5f},    {false, "Place0", -12.5f},
                         {true, "Zone0", -12.5f},   {false, "Place1", -17.5f}, {true, "Head1", -20.0f},
                         {false, "Place1", -27.5f}, {true, "Zone1", -27.5f},   {false, "Place1", -32.5f},
                         {true, "Zone1", -32.5f},   {false, "Exit", -37.5f}};
    for (const Step& step : walk) {
        if (step.zonePaid) {
            EventManager::OnSpawnNewZone().Raise(Vec3(99, 99, 99)); // the position is not used
        } else {
            EventManager::OnNewMachine().Raise(nullptr);
        }
        EXPECT_EQ(Last(), std::make_pair(step.tag, step.z));
    }
    // Five steps of the walk are paid zones, the head among them; placeholders and the exit do not
    // count.
    EXPECT_EQ(StoredSettings::Get("ACTIVATED_ZONES", 0), 5);
    // The head is the third zone paid for.
    EXPECT_EQ(log.Count(LogLevel::Info, "HEAD : 3"), 1);
    Log::SetStderr(true);
}

TEST_F(ZoneWalk, BuyingOneOfTwoMachinePlaceholdersPlacesNothing) {
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    engine.CurrentScene()->CreateObject("other").SetTag("MACHINEPLACEHOLDER");
    const size_t before = engine.CurrentScene()->RootCount();
    EventManager::OnNewMachine().Raise(nullptr);
    EXPECT_EQ(engine.CurrentScene()->RootCount(), before);
}

// Counts no play can store: below 0, or beyond the exit, where the walk ends.
TEST_F(ZoneWalk, AStoredCountOutsideTheWalkIsTakenToItsEndsWithOneErrorLine) {
    Log::SetStderr(false);
    // The walk ends after five zones, so 6 is the first count beyond it and is cut to 5, just as
    // 400000 is.
    for (const auto& [stored, taken] : {std::pair{-3, 0}, std::pair{400000, 5}, std::pair{6, 5}}) {
        // A new capture for each case keeps the error lines of one from being counted in the next.
        LogCapture log;
        StoredSettings::Set("ACTIVATED_ZONES", stored);
        ASSERT_TRUE(engine.LoadSceneNow("Level1"));
        EXPECT_EQ(Manager()->nbractivatedzones, taken) << stored;
        int lines = 0; // the stand-ins have no full pieces: those are reported apart
        for (const LogLine& line : log.Lines()) {
            lines += line.level == LogLevel::Error && line.text.find("ACTIVATED_ZONES") != std::string::npos;
        }
        EXPECT_EQ(lines, 1) << stored;
        EXPECT_TRUE(log.Contains("stored ACTIVATED_ZONES " + std::to_string(stored))) << stored;
    }
    Log::SetStderr(true);
}

TEST_F(ZoneWalk, RelaunchRebuildsTheBoughtZonesWhenTheLevelLoads) {
    StoredSettings::Set("ACTIVATED_ZONES", 3);
    ASSERT_TRUE(engine.LoadSceneNow("Level1"));
    std::vector<std::pair<std::string, float>> placed;
    const Scene&                               s = *engine.CurrentScene();
    // Root 0 is the GameManager made by the scene source, so placed objects start at 1.
    for (size_t i = 1; i < s.RootCount(); ++i) placed.emplace_back(s.Root(i)->Tag(), s.Root(i)->Position().z);
    // Full pieces are unset here (absent: skipped with an error); the last zone is regular.
    ASSERT_EQ(placed.size(), 1u);
    // The third zone is the head, at the same -20 as in the step-by-step walk.
    EXPECT_EQ(placed[0], std::make_pair(std::string("Head1"), -20.0f));
    // The walk goes on from there: two more zones, then the exit.
    EventManager::OnNewMachine().Raise(nullptr);
    // The same place as after the head in the full walk, so a relaunch carries on where play
    // stopped.
    EXPECT_EQ(Last(), std::make_pair(std::string("Place1"), -27.5f));
}

} // namespace
} // namespace gym
