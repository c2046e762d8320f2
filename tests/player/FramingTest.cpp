// How the level camera frames the gym in windows of every shape: an upright phone sees the hall
// from wall to wall with the runner in the middle, the door near the top and the supply zones and
// the first machine spot in the frame; a window of 5:4 or wider keeps the camera's own view.
#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Model.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace gym {
namespace {

class FramedLevel : public ::testing::Test {
protected:
    FramedLevel() {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
    }
    ~FramedLevel() override {
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }
    void Open(int level, Vec2 window) {
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        Input::ScriptWindowSize(window);
        ASSERT_TRUE(host.GetEngine().LoadSceneNow("Level" + std::to_string(level)));
        for (int i = 0; i < 30; ++i) host.GetEngine().Step();
        camera = Camera::Main();
        ASSERT_NE(camera, nullptr);
    }
    SceneObject& Root(const char* name) {
        SceneObject* o = host.GetEngine().CurrentScene()->FindRoot(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // The point lies in the window, in front of the camera.
    ::testing::AssertionResult Shows(const Vec3& world, Vec2 window) {
        const Vec3 s = camera->WorldToScreen(world, window);
        if (s.z > 0.0f && s.x >= 0.0f && s.x <= window.x && s.y >= 0.0f && s.y <= window.y)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << world.x << ", " << world.y << ", " << world.z
                                             << ") shows at (" << s.x << ", " << s.y << ") depth " << s.z;
    }

    MemorySettingsStore store;
    GameHost            host;
    Camera*             camera = nullptr;
};

class Framing : public FramedLevel, public ::testing::WithParamInterface<Vec2> {};

// The supply zones' pads and the props behind them, and the first machine spot, around the
// runner where the level starts it.
TEST_P(Framing, AnUprightPhoneSeesTheSupplyZonesAndTheFirstMachineSpot) {
    const Vec2 window = GetParam();
    Open(1, window);
    for (const char* zone : {"DrinkZone", "WaterZone"}) {
        const Vec3 at = Root(zone).Position();
        for (const Vec3 corner :
             {Vec3(-1.5f, 0, 1.5f), Vec3(1.5f, 0, 1.5f), Vec3(-1.6f, 1.2f, -2.4f), Vec3(1.6f, 1.2f, -2.4f)})
            EXPECT_TRUE(Shows(at + corner, window)) << zone;
    }
    const Vec3 spot = Root("FirstMachineSpot").Position();
    EXPECT_TRUE(Shows(spot + Vec3(-1.0f, 0, -1.0f), window));
    EXPECT_TRUE(Shows(spot + Vec3(1.0f, 1.5f, 1.0f), window));
    EXPECT_TRUE(Shows(Root("Runner").Position() + Vec3(0, 1.8f, 0), window));
}

INSTANTIATE_TEST_SUITE_P(Windows, Framing,
                         ::testing::Values(Vec2(540, 960), Vec2(1080, 2340), Vec2(390, 844)));

class OwnView : public FramedLevel, public ::testing::WithParamInterface<Vec2> {};

TEST_P(OwnView, AWindowOfFiveByFourOrWiderKeepsTheCamerasOwnView) {
    const Vec2 window = GetParam();
    Open(1, window);
    const Camera::Framing f = camera->FramingFor(window.x / window.y);
    EXPECT_EQ(f.eye, camera->Object().Position());
    EXPECT_EQ(f.fieldOfView, camera->FieldOfView());
    EXPECT_EQ(f.shift, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Windows, OwnView,
                         ::testing::Values(Vec2(1280, 720), Vec2(2340, 1080), Vec2(1024, 768),
                                           Vec2(1280, 1024)));

// The floor's width across the screen on the row where the runner stands.
float WidthAtRunner(const Camera& camera, const Vec3& runner, Vec2 window) {
    const Vec3 at    = camera.WorldToScreen(runner, window);
    const auto floor = [](const Ray& r) { return r.origin + r.direction * (-r.origin.y / r.direction.y); };
    return glm::distance(floor(camera.ScreenToRay(Vec2(0.0f, at.y), window)),
                         floor(camera.ScreenToRay(Vec2(window.x, at.y), window)));
}

// An upright phone shows the hall from wall to wall on the runner's row: both walls in the frame,
// little beyond them. A ray through a pixel comes back to that pixel.
TEST_F(FramedLevel, AnUprightPhoneShowsTheHallFromWallToWall) {
    Open(1, Vec2(540, 960));
    const Vec3   runner = Root("Runner").Position();
    SceneObject& floor  = Root("Floor");
    ASSERT_NE(floor.Get<Model>(), nullptr);
    const float hall = floor.Get<Model>()->size.x;
    for (const Vec2 window : {Vec2(540, 960), Vec2(1080, 2340), Vec2(390, 844), Vec2(720, 1280)}) {
        const float shown = WidthAtRunner(*camera, runner, window);
        EXPECT_GT(shown, hall + 0.8f) << window.x << "x" << window.y << ": a wall is cut off";
        EXPECT_LT(shown, hall * 1.2f) << window.x << "x" << window.y << ": the hall is small in the frame";
    }
    const Vec3 back = camera->WorldToScreen(camera->Focus(), Vec2(540, 960));
    EXPECT_NEAR(back.y / 960.0f, camera->narrowFocusHeight, 0.01f);
    const Ray  ray   = camera->ScreenToRay(Vec2(100, 700), Vec2(540, 960));
    const Vec3 again = camera->WorldToScreen(ray.origin + ray.direction * 20.0f, Vec2(540, 960));
    EXPECT_NEAR(again.x, 100.0f, 0.05f);
    EXPECT_NEAR(again.y, 700.0f, 0.05f);
}

// An upright phone fills its screen with the gym at the start: the runner near the middle, the
// door below the HUD and in the upper third (before, the lawn beyond it took more than half of a
// 1080 x 2340 screen), the first machine spot below the runner, and the bare hall still to build
// in the lowest third.
class UprightPhone : public FramedLevel, public ::testing::WithParamInterface<Vec2> {};

TEST_P(UprightPhone, FillsItsScreenWithTheGym) {
    const Vec2 window = GetParam();
    Open(1, window);
    const Vec3 runner = camera->WorldToScreen(Root("Runner").Position(), window);
    EXPECT_GT(runner.y, window.y * 0.35f);
    EXPECT_LT(runner.y, window.y * 0.55f);
    const Vec3 door = camera->WorldToScreen(Root("Doorway").Position(), window);
    EXPECT_GT(door.y, window.y * 0.12f) << "the door is under the HUD";
    EXPECT_LT(door.y, window.y * 0.36f) << "the lawn beyond the door takes more than a third of the screen";
    const Vec3 spot = camera->WorldToScreen(Root("FirstMachineSpot").Position(), window);
    EXPECT_GT(spot.y, runner.y);
    EXPECT_LT(spot.y, window.y * 0.85f);
    // Where the built floor ends and the bare hall begins (the floor's edge toward the eye).
    SceneObject& floor = Root("Floor");
    ASSERT_NE(floor.Get<Model>(), nullptr);
    const Vec3 edge =
        camera->WorldToScreen(floor.Position() - Vec3(0, 0, floor.Get<Model>()->size.z * 0.5f), window);
    EXPECT_GT(edge.y, window.y * 0.66f) << "the bare hall takes more than the lowest third";
}

INSTANTIATE_TEST_SUITE_P(Windows, UprightPhone,
                         ::testing::Values(Vec2(1080, 2340), Vec2(390, 844), Vec2(540, 960)));

} // namespace
} // namespace gym
