/*
 * Checks the camera's projection in both directions and the choice of the main camera. The fixture
 * uses a 90 degree view and a 2:1 window so that expected pixels can be worked out by hand. World
 * points are projected to the screen, then turned back into rays that must pass through them. The
 * last test switches cameras on and off to see which one Camera::Main returns.
 */
#include "platform/camera/Camera.h"

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

class CameraTest : public ::testing::Test, public test::EngineFixture {
protected:
    CameraTest() {
        // Half of 90 degrees has a tangent of 1, so the view's half height in world units equals
        // the depth.
        camera.fieldOfView = 90.0f;
        camera.nearClip    = 0.5f;
        camera.farClip     = 100.0f;
    }

    Camera& AddCamera(std::string name) { return scene.CreateObject(std::move(name)).Add<Camera>(); }

    Camera&    camera = AddCamera("Main");
    const Vec2 window{1000, 500};
};

TEST_F(CameraTest, WorldPointsLandWhereThePerspectivePutsThem) {
    const struct {
        const char* what;
        Vec3        world;
        Vec3        screen; // x, y pixels from the top-left, depth
    } cases[] = {
        {"straight ahead", {0, 0, 10}, {500, 250, 10}},
        // At depth 10 a 90 degree view is 20 units high over 500 pixels, and twice as wide.
        {"to the right", {5, 0, 10}, {625, 250, 10}},
        {"above", {0, 5, 10}, {500, 125, 10}},
        {"below and left", {-2, -2, 4}, {375, 375, 4}},
    };
    // Screen y grows downwards. For "below and left", -2 / 4 of the 250 pixel half height is 125
    // pixels, giving x = 500 - 125 and y = 250 + 125.
    for (const auto& c : cases) {
        const Vec3 s = camera.WorldToScreen(c.world, window);
        EXPECT_NEAR(s.x, c.screen.x, 1e-2f) << c.what;
        EXPECT_NEAR(s.y, c.screen.y, 1e-2f) << c.what;
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f) << c.what;
        EXPECT_TRUE(camera.IsInDepthRange(s)) << c.what;
    }
    const Vec3 behind = camera.WorldToScreen({1, 0, -3}, window);
    // Depth keeps its sign behind the camera, which is how such points are told apart; their x and
    // y are not checked.
    EXPECT_LT(behind.z, 0.0f);
    EXPECT_FALSE(camera.IsInDepthRange(behind));
    EXPECT_FALSE(camera.IsInDepthRange(camera.WorldToScreen({0, 0, 0.1f}, window))); // before the near plane
    EXPECT_FALSE(camera.IsInDepthRange(camera.WorldToScreen({0, 0, 200}, window)));  // past the far one
}

TEST_F(CameraTest, AMovedAndTurnedCameraKeepsItsTargetInTheMiddle) {
    SceneObject& eye = camera.Object();
    eye.SetPosition({3, 10, -7});
    eye.LookAt({3, 0, 3});
    const Vec3 middle = camera.WorldToScreen({3, 0, 3}, window);
    EXPECT_NEAR(middle.x, 500.0f, 1e-2f);
    EXPECT_NEAR(middle.y, 250.0f, 1e-2f);
    // The target is 10 down and 10 forward from the eye, so its depth is sqrt(10² + 10²), about
    // 14.14.
    EXPECT_NEAR(middle.z, std::sqrt(200.0f), 1e-3f);
    EXPECT_GT(camera.WorldToScreen({5, 0, 3}, window).x, 500.0f); // +x stays on the right
    EXPECT_LT(camera.WorldToScreen({3, 0, 6}, window).y, 250.0f); // farther along the floor is higher

    // A ray through a pixel passes through the world points that land on it.
    for (const Vec3 p : {Vec3(3, 0, 3), Vec3(6, 1, 2), Vec3(-1, 2, 8)}) {
        const Vec3 s   = camera.WorldToScreen(p, window);
        const Ray  ray = camera.ScreenToRay(Vec2(s), window);
        // Nearest point to p on the ray. The dot product is a distance along the ray only if the
        // direction has unit length, so this relies on that too.
        const Vec3 on  = ray.origin + ray.direction * glm::dot(p - ray.origin, ray.direction);
        EXPECT_LT(glm::length(on - p), 1e-3f);
    }
}

TEST_F(CameraTest, MainIsTheActiveFlaggedCameraOfTheCurrentScene) {
    Camera& minimap = AddCamera("Minimap");
    minimap.isMain  = false;
    EXPECT_EQ(Camera::Main(), &camera);
    camera.Object().SetActive(false);
    // An active camera without the flag is no substitute: the result is null, not the minimap.
    EXPECT_EQ(Camera::Main(), nullptr);

    camera.Object().SetActive(true);
    minimap.isMain = true;
    LogCapture log;
    // "Main" was created first, but switching it off and on put it behind "Minimap" in the order
    // of activation.
    EXPECT_EQ(Camera::Main(), &minimap); // activated first now
    // Asked again to show that the error is logged once, not on each call.
    EXPECT_EQ(Camera::Main(), &minimap);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "Camera: scene \"Test\" has two main cameras, \"Minimap\" and \"Main\"; "
                        "using the first"),
              1);
}

} // namespace
} // namespace gym
