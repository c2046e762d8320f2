#include "player/CameraFollow.h"

#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "core/EventManager.h"
#include "platform/engine/Engine.h"

namespace gym {
namespace {

struct SmoothCase {
    float rate, dt;
    float part; // of the way from source to target
};
// How the case reads in test listings.
void PrintTo(const SmoothCase& c, std::ostream* os) { *os << "rate " << c.rate << " dt " << c.dt; }

class CameraSmoothing : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(CameraSmoothing, ClosesOneMinusRateToTheDtOfTheGapClampedToWhole) {
    const SmoothCase c = GetParam();
    const Vec3       source(1.0f, 2.0f, 3.0f), target(5.0f, -2.0f, 11.0f);
    const Vec3       expected = source + (target - source) * c.part;
    const Vec3       got      = CameraFollow::Smooth(source, target, c.rate, c.dt);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-5f) << "axis " << i;
    EXPECT_NEAR(CameraFollow::SmoothFloat(2.0f, 6.0f, c.rate, c.dt), 2.0f + 4.0f * c.part, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraSmoothing,
                         ::testing::Values(SmoothCase{0.01f, 0.0f, 0.0f},  // no time, no move
                                           SmoothCase{0.0f, 0.02f, 1.0f},  // rate 0 snaps
                                           SmoothCase{1.0f, 0.02f, 0.0f},  // rate 1 never moves
                                           SmoothCase{3.0f, 0.02f, 0.0f},  // above 1: clamped to no move
                                           SmoothCase{-0.5f, 0.02f, 0.0f}, // nonsense rate: no move
                                           SmoothCase{0.01f, 0.5f, 0.9f},  // a tenth left after half a second
                                           SmoothCase{0.01f, 1.0f, 0.99f}, // a hundredth after a second
                                           SmoothCase{0.01f, 2.0f, 0.9999f}));

// A camera following a runner at a fixed offset, physics at its default 0.02 s step.
class CameraFollowTest : public ::testing::Test {
protected:
    CameraFollowTest() {
        camera.SetPosition(Vec3(0.0f, 10.0f, -10.0f));
        follow.player           = runner;
        follow.Offset           = Vec3(0.0f, 10.0f, -10.0f);
        follow.OnboardingOffset = Vec3(0.0f, 8.0f, -6.0f);
    }

    // Runs frames until the physics has reached `seconds` more.
    void Physics(double seconds) {
        const double until = engine.Clock().physicsTime + seconds - 1e-9;
        while (engine.Clock().physicsTime < until) engine.Step();
    }
    void  Frames(int n) { engine.Advance(n); }
    float Gap() const { return glm::distance(camera.Position(), runner.Position() + follow.Offset); }

    Engine        engine;
    Scene&        scene  = engine.NewScene("Camera");
    SceneObject&  runner = scene.CreateObject("Runner");
    SceneObject&  camera = scene.CreateObject("Camera");
    CameraFollow& follow = camera.Add<CameraFollow>();
};

TEST_F(CameraFollowTest, TheGapShrinksByTheSmoothTimeEachSecondWhateverTheStep) {
    Frames(1);
    runner.SetPosition(Vec3(10.0f, 0.0f, 0.0f));
    const float start = Gap();
    Physics(0.5);
    EXPECT_NEAR(Gap() / start, 0.1f, 1e-3f);
    Physics(0.5);
    EXPECT_NEAR(Gap() / start, 0.01f, 1e-4f);
    EXPECT_EQ(follow.targetPosition, runner.Position() + follow.Offset);
    EXPECT_EQ(camera.Rotation(), IdentityRotation()) << "only the position moves";
}

TEST_F(CameraFollowTest, AHelpViewWaitsGlidesHoldsAndThenEasesBackToTheRunner) {
    Frames(1);
    const Vec3 rest = camera.Position();
    const Vec3 help(6.0f, 0.0f, 4.0f);
    const Vec3 view = help + follow.OnboardingOffset;
    EventManager::OnShowHelp().Raise(help);
    EXPECT_TRUE(follow.isOnboarding);
    runner.SetPosition(Vec3(-20.0f, 0.0f, 0.0f)); // the runner walks away meanwhile

    Frames(11); // 0.18 s
    EXPECT_EQ(camera.Position(), rest) << "standing still for 0.2 s";
    Frames(16); // 0.45 s: half of the glide
    EXPECT_NEAR(glm::distance(camera.Position(), (rest + view) * 0.5f), 0.0f, 1e-3f);
    Frames(16); // 0.72 s
    EXPECT_NEAR(glm::distance(camera.Position(), view), 0.0f, 1e-4f);
    Frames(56); // 1.65 s: holding
    EXPECT_TRUE(follow.isOnboarding);
    EXPECT_NEAR(glm::distance(camera.Position(), view), 0.0f, 1e-4f);

    Frames(6); // 1.75 s: following again, eased rather than jumped
    EXPECT_FALSE(follow.isOnboarding);
    const float left = glm::distance(camera.Position(), runner.Position() + follow.Offset);
    const float from = glm::distance(view, runner.Position() + follow.Offset);
    EXPECT_LT(left, from);
    EXPECT_GT(left, 0.5f * from);
}

TEST_F(CameraFollowTest, ASecondRequestDuringAViewGlidesOnAndTheFirstTimerEndsTheView) {
    Frames(1);
    const Vec3 first(6.0f, 0.0f, 4.0f), second(-6.0f, 0.0f, 4.0f);
    EventManager::OnShowHelp().Raise(first);
    Frames(60); // 1.0 s: holding over the first point
    EventManager::OnShowHelp().Raise(second);
    Frames(12); // 1.2 s
    EXPECT_NEAR(glm::distance(camera.Position(), first + follow.OnboardingOffset), 0.0f, 1e-4f);
    Frames(15); // 1.45 s: half way from the first view to the second
    EXPECT_NEAR(glm::distance(camera.Position(), (first + second) * 0.5f + follow.OnboardingOffset), 0.0f,
                1e-3f);
    Frames(17); // 1.73 s: the first timer has fired
    EXPECT_FALSE(follow.isOnboarding);
}

TEST_F(CameraFollowTest, AnInactiveCameraHearsNoHelpRequests) {
    Frames(1);
    camera.SetActive(false);
    EventManager::OnShowHelp().Raise(Vec3(1.0f));
    EXPECT_FALSE(follow.isOnboarding);
}

} // namespace
} // namespace gym
