#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/GameHost.h"
#include "core/StoredKeys.h"
#include "gym/MachineController.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/ObjectPath.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "player/PlayerController.h"
#include "player/StackManager.h"
#include "staff/AssisstantController.h"

namespace gym {
namespace {

// A copy of the assets with one scene file taken away is refused at start-up, naming it.
TEST(LevelScenes, AMissingLevelSceneIsRefusedAtStartUp) {
    namespace fs         = std::filesystem;
    const fs::path where = fs::temp_directory_path() / ("gym-missing-scene-" + std::to_string(::getpid()));
    fs::remove_all(where);
    fs::copy(GameHost::SourceAssets(), where, fs::copy_options::recursive);
    fs::remove(where / "scenes" / "Level7.json");
    GameHost    host;
    std::string error;
    EXPECT_FALSE(host.LoadAssets(where, error));
    EXPECT_NE(error.find("Level7.json: missing"), std::string::npos) << error;
    fs::remove_all(where);
}

TEST(LevelScenes, TheAssetsOfTheSourceTreeHoldEveryScene) {
    GameHost    host;
    std::string error;
    EXPECT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
}

// The runner stays inside the gym: the walls and the doorway stop it, while the customers come
// in through the doorway from the pavement outside.
class Hall : public ::testing::Test {
protected:
    Hall() {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
    }
    ~Hall() override {
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }
    void Open(int level) {
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        ASSERT_TRUE(host.GetEngine().LoadSceneNow("Level" + std::to_string(level)));
        host.GetEngine().Step();
        Input::ScriptTap(Input::WindowSize() * 0.5f); // the main menu's tap starts the game
        Seconds(0.5);
        runner = host.GetEngine().CurrentScene()->FindRoot("Runner");
        ASSERT_NE(runner, nullptr);
    }
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) host.GetEngine().Step();
    }
    Vec3 RunFor(float h, float v, double s) {
        Input::ScriptJoystick(h, v);
        Seconds(s);
        Input::ScriptJoystick(0.0f, 0.0f);
        return runner->Position();
    }

    MemorySettingsStore store;
    GameHost            host;
    SceneObject*        runner = nullptr;
};

class EveryHall : public Hall, public ::testing::WithParamInterface<int> {};

TEST_P(EveryHall, WallsAndTheDoorwayKeepTheRunnerIn) {
    Open(GetParam());
    // Straight at the doorway, then along the near wall both ways, then at the side walls.
    EXPECT_LT(RunFor(0.0f, 1.0f, 3.0).z, 10.0f);
    EXPECT_LT(RunFor(0.3f, 1.0f, 2.0).z, 10.0f);
    EXPECT_LT(RunFor(-0.3f, 1.0f, 2.0).z, 10.0f);
    EXPECT_LT(RunFor(1.0f, 0.0f, 4.0).x, 8.0f);
    EXPECT_GT(RunFor(-1.0f, 0.0f, 6.0).x, -8.0f);
}

// Picking up is quick, and takes exactly the time per item the scene gives the carrier: the
// runner at a water zone and a bought assistant at its drink zone, each item one pick-up time
// after the one before (to the next frame: a pick-up begins on the first frame past the delay).
TEST_P(EveryHall, PicksUpOneItemPerThePickUpTimeTheSceneSets) {
    for (const char* flag : {"IS_DRINK_HELP_SHOWN", "IS_DRINK_ARROW_HELP_SHOWN", "IS_WATER_HELP_SHOWN",
                             "IS_WATER_ARROW_HELP_SHOWN", "IS_TREADMILL_ARROW_HELP_SHOWN"})
        StoredSettings::Set(flag, 1);     // the guide shows the supply zones from the start
    StoredSettings::Set("ASSISSANT1", 1); // the shop brings an assistant back at level load
    Open(GetParam());
    Scene&                scene     = *host.GetEngine().CurrentScene();
    PlayerController*     player    = runner->Get<PlayerController>();
    AssisstantController* assistant = scene.FindComponent<AssisstantController>();
    SceneObject*          water     = scene.FindRoot("WaterZone");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(assistant, nullptr);
    ASSERT_TRUE(water && water->ActiveInHierarchy());
    StackManager* runnerStack    = runner->Get<StackManager>();
    StackManager* assistantStack = assistant->Object().Get<StackManager>();
    const double  runnerDelay    = player->stackdelay;
    const double  assistantDelay = assistant->stackdelay;
    EXPECT_LE(3 * runnerDelay, 2.0) << "the runner fills a stack of three in a second or two";
    EXPECT_LE(3 * assistantDelay, 4.0) << "an assistant fills one in a few seconds";

    Teleport(*runner, water->Position());
    std::vector<double> runnerTimes, assistantTimes; // when each item joined the stack
    const double        frame = 1.0 / 60.0;
    for (int i = 0; i < 60 * 40 && (runnerTimes.size() < 3 || assistantTimes.size() < 3); ++i) {
        const int32_t water0 = runnerStack->nbrwater, energy0 = assistantStack->nbrenergy;
        host.GetEngine().Step();
        const double now = host.GetEngine().Clock().now;
        if (runnerStack->nbrwater > water0) runnerTimes.push_back(now);
        if (assistantStack->nbrenergy > energy0) assistantTimes.push_back(now);
    }
    ASSERT_EQ(runnerTimes.size(), 3u) << "the runner stacked three bottles";
    ASSERT_EQ(assistantTimes.size(), 3u) << "the assistant stacked three drinks";
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_GE(runnerTimes[i] - runnerTimes[i - 1], runnerDelay - 1e-6);
        EXPECT_LE(runnerTimes[i] - runnerTimes[i - 1], runnerDelay + frame + 1e-6);
        EXPECT_GE(assistantTimes[i] - assistantTimes[i - 1], assistantDelay - 1e-6);
        EXPECT_LE(assistantTimes[i] - assistantTimes[i - 1], assistantDelay + frame + 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryHall, ::testing::Range(1, 11));

TEST_F(Hall, TheFarWallEndsTheBareHall) {
    Open(1);
    // Down the whole hall, past the bare concrete, to its far wall.
    const Vec3 far = RunFor(0.05f, -1.0f, 12.0);
    EXPECT_GT(far.z, -20.0f);
    EXPECT_LT(far.z, -18.0f) << "the concrete is walkable up to the far wall";
}

// Pushing at a slant against the props behind the supply zones, the runner slides along them
// at most of its pace (the sideways part alone would be a third of it) and stays out of them.
TEST_F(Hall, TheRunnerSlidesAlongTheFridgeAndThePallet) {
    for (const StoredKey& key :
         {keys::IS_DRINK_HELP_SHOWN, keys::IS_WATER_HELP_SHOWN, keys::IS_UPGRADE_HELP_SHOWN})
        StoredSettings::Set(key.name, 1);
    Open(1);
    struct Case {
        const char* prop;
        Vec3        from;
        float       seconds;
    };
    for (const Case c : {Case{"DrinkZone/Fridge", Vec3(-5.8f, 0, 2.8f), 0.5f},
                         Case{"WaterZone/Pallet", Vec3(3.0f, 0, 2.8f), 0.2f}}) {
        SCOPED_TRACE(c.prop);
        SceneObject* prop = FindByPath(*host.GetEngine().CurrentScene(), c.prop);
        ASSERT_TRUE(prop && prop->ActiveInHierarchy());
        Teleport(*runner, c.from);
        const Vec3 to = RunFor(0.34f, -0.94f, c.seconds); // 20 degrees off straight at it
        EXPECT_GE(to.x - c.from.x, 5.0f * c.seconds * 0.7f);
        EXPECT_GT(to.z, prop->Position().z + 0.3f) << "in front of it, not through";
    }
}

TEST_F(Hall, CustomersComeInThroughTheDoorway) {
    Open(1);
    SceneObject* treadmill = host.GetEngine().CurrentScene()->FindRoot("Treadmill");
    ASSERT_NE(treadmill, nullptr);
    MachineController* machine = treadmill->Get<MachineController>();
    for (int i = 0; i < 60 * 15 && !machine->currentcustomer; ++i) host.GetEngine().Step();
    ASSERT_TRUE(machine->currentcustomer) << "the first customer reached the treadmill";
    EXPECT_LT(glm::distance(machine->currentcustomer->Position(), machine->workoutpos->Position()), 0.1f);
}

} // namespace
} // namespace gym
