#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/GameHost.h"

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

} // namespace
} // namespace gym
