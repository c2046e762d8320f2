// The levels as they grow: every spot of a level paid in turn by the runner, through the real
// templates, until the exit is paid; and the relaunch at every stored zone count.
#include <gtest/gtest.h>

#include "CounterStandIn.h"
#include "app/GameHost.h"
#include "core/StoredKeys.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "unlocks/NextLevelPlaceholder.h"
#include "unlocks/ZonePlaceholderController.h"

namespace gym::test {
namespace {

class ZoneGrowth : public ::testing::Test {
protected:
    ZoneGrowth() {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
        Random::Seed(11);
        // The tutorial has been played: the first machine spot is not held back for it.
        StoredSettings::Set("IS_PLACEHOLDER_HELP_SHOWN", 1);
        std::string error;
        loaded    = host.LoadAssets(GameHost::SourceAssets(), error);
        loadError = error;
        EventObserver::Set([this](std::string_view name, const EventPayload&) {
            if (name == "OnLevelSuccess") ++wins;
        });
    }
    ~ZoneGrowth() override {
        EventObserver::Clear();
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    Engine&      Eng() { return host.GetEngine(); }
    Scene&       Current() { return *Eng().CurrentScene(); }
    GameManager& Manager() { return *GameManager::Instance(); }

    void Open(int level) {
        StoredSettings::Set("CURRENT_LEVEL", level);
        ASSERT_TRUE(Eng().LoadSceneNow("Level" + std::to_string(level))) << Eng().LastLoadError();
        Current().CreateObject("Counter").Add<CounterStandIn>();
        Eng().Step();
        std::vector<SceneObject*> found;
        FindAllWithTag("Player", found);
        ASSERT_EQ(found.size(), 1u);
        runner = found[0];
        home   = runner->Position();
    }

    // The runner steps onto the spot with money enough and stays until it is gone.
    bool Buy(SceneObject& spot) {
        const Ref<SceneObject> held(spot);
        Manager().SetBalance(1000000);
        Teleport(*runner, spot.Position());
        for (int i = 0; i < 240 && held && !held->IsDestroyed() && held->ActiveInHierarchy(); ++i)
            Eng().Step();
        const bool bought = !held || held->IsDestroyed() || !held->ActiveInHierarchy();
        Teleport(*runner, home);
        Eng().Step();
        Eng().Step();
        return bought;
    }
    // The next thing to pay: a machine or fridge spot, else the zone spot, else the exit.
    SceneObject* NextSpot() {
        std::vector<SceneObject*> tagged;
        FindAllWithTag("MACHINEPLACEHOLDER", tagged);
        if (!tagged.empty()) return tagged.front();
        if (auto* zone = FindComponent<ZonePlaceholderController>()) return &zone->Object();
        if (auto* exit = FindComponent<NextLevelPlaceholder>()) return &exit->Object();
        return nullptr;
    }
    // Pays every spot until the exit has been paid; the spots bought, in order, by name.
    std::vector<std::string> PlayToTheExit() {
        std::vector<std::string> bought;
        while (wins == 0 && bought.size() < 200) {
            SceneObject* spot = NextSpot();
            if (!spot) break;
            const bool isExit = spot->Get<NextLevelPlaceholder>() != nullptr;
            bought.push_back(spot->Parent() ? spot->Parent()->Name() : spot->Name());
            EXPECT_TRUE(Buy(*spot)) << bought.back();
            if (isExit) break;
        }
        return bought;
    }
    int ErrorLines() const {
        int n = 0;
        for (const LogLine& line : log.Lines()) n += line.level == LogLevel::Error ? 1 : 0;
        return n;
    }
    // The zone pieces standing now, in scene order, by name and z.
    std::vector<std::pair<std::string, float>> Pieces() {
        std::vector<std::pair<std::string, float>> out;
        for (size_t i = 0; i < Current().RootCount(); ++i) {
            SceneObject* o = Current().Root(i);
            if (o->Name().rfind("Zone", 0) == 0 && !o->IsDestroyed())
                out.emplace_back(o->Name(), o->Position().z);
        }
        return out;
    }

    LogCapture          log;
    MemorySettingsStore store;
    GameHost            host;
    bool                loaded = false;
    std::string         loadError;
    SceneObject*        runner = nullptr;
    Vec3                home{0.0f};
    int                 wins = 0;
};

class EveryLevel : public ZoneGrowth, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, GrowsZoneByZoneToItsExitAndIsWon) {
    const int level = GetParam();
    Open(level);
    const int32_t                  zones  = Manager().maxnbractivatedzones;
    const std::vector<std::string> bought = PlayToTheExit();
    ASSERT_FALSE(bought.empty());
    EXPECT_EQ(bought.back(), "ExitPlaceholder");
    EXPECT_EQ(wins, 1);
    int zoneSpots = 0;
    for (const std::string& name : bought)
        zoneSpots += name.find("Placeholder") != std::string::npos && name.rfind("Zone", 0) == 0;
    EXPECT_EQ(zoneSpots, zones);
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), level + 1);
    EXPECT_EQ(ErrorLines(), 0) << "no missing template, no bad data";
    // Every machine bought stands and is sent customers; none is still for sale.
    std::vector<SceneObject*> machines, left;
    FindAllWithTag("WORKOUTZONE", machines);
    FindAllWithTag("MACHINEPLACEHOLDER", left);
    EXPECT_GE(machines.size(), static_cast<size_t>(2 * zones + 2));
    EXPECT_TRUE(left.empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, 11));

// A relaunch at every count the walk can store brings back the same pieces as buying them did
// (built, but the last one's machines for sale again), and the walk goes on to the exit.
TEST_F(ZoneGrowth, RelaunchAtEveryStoredCountRebuildsThePiecesAndReachesTheExit) {
    for (int level : {1, 2}) {
        Open(level);
        const int32_t zones = Manager().maxnbractivatedzones;
        // The pieces as play places them, after each zone bought.
        std::vector<std::vector<std::pair<std::string, float>>> played{Pieces()};
        for (SceneObject* spot = NextSpot(); spot && !spot->Get<NextLevelPlaceholder>(); spot = NextSpot()) {
            const bool zone = spot->Get<ZonePlaceholderController>() != nullptr;
            ASSERT_TRUE(Buy(*spot));
            if (zone) played.push_back(Pieces());
        }
        ASSERT_EQ(played.size(), static_cast<size_t>(zones + 1));

        for (int32_t count = 0; count <= zones; ++count) {
            SCOPED_TRACE("level " + std::to_string(level) + ", stored count " + std::to_string(count));
            wins = 0;
            StoredSettings::Set("ACTIVATED_ZONES", count);
            Open(level);
            std::vector<std::pair<std::string, float>> expected = played[static_cast<size_t>(count)];
            for (size_t i = 0; i + 1 < expected.size(); ++i) {
                expected[i].first += "Full"; // earlier pieces come back built
            }
            EXPECT_EQ(Pieces(), expected);
            SceneObject* first = Current().FindRoot("FirstMachineSpot");
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->ActiveSelf(), count == 0);
            EXPECT_EQ(Current().FindRoot("FirstMachine")->ActiveSelf(), count >= 1);
            const std::vector<std::string> bought = PlayToTheExit();
            ASSERT_FALSE(bought.empty());
            EXPECT_EQ(bought.back(), "ExitPlaceholder");
            EXPECT_EQ(wins, 1);
            EXPECT_EQ(Manager().nbractivatedzones, 0) << "won: the count starts again";
        }
    }
    EXPECT_EQ(ErrorLines(), 0);
}

} // namespace
} // namespace gym::test
