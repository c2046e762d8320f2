/*
 * Steps an engine frame by frame with one prop in a scene and checks two motions against heights
 * and angles worked out beforehand. Each test places the prop, adds the motion component and sets
 * its public fields before the first frame runs, then advances the clock and reads the transform.
 * Bobbing is timed by game time, turning by physics time.
 */
#include "props/Obstacles.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

namespace gym {
namespace {

// Frames of 1/60 s; physics at its default 0.02 s step.
class PropsTest : public ::testing::Test {
protected:
    // Runs frames until game time has reached `t` (from the start).
    void RunTo(double t) {
        while (engine.Clock().now < t - 1e-9) engine.Step();
    }

    // Must stay above `scene`: members are initialised in declaration order, and the reference
    // comes from this engine.
    Engine engine;
    Scene& scene = engine.NewScene("Props");
};

struct BobCase {
    float  speed;  // seconds per leg
    double at;     // game time
    float  height; // expected, placed at 2
};
// Found by argument-dependent lookup, so it must share the namespace of BobCase; failures then
// show the case in words.
void PrintTo(const BobCase& c, std::ostream* os) { *os << "speed " << c.speed << " at " << c.at << " s"; }

class Bobbing : public PropsTest, public ::testing::WithParamInterface<BobCase> {};

TEST_P(Bobbing, RisesHalfAUnitInOneLegAndSinksBackToWhereItWasPlaced) {
    const BobCase c    = GetParam();
    SceneObject&  prop = scene.CreateObject("Prop");
    prop.SetPosition({3.0f, 2.0f, -1.0f});
    auto& motion = prop.Add<ObstacleUpwardMotion>();
    motion.speed = c.speed;
    RunTo(c.at);
    // RunTo may stop up to a frame late; at 0.5 units per 2 s leg that averages about 0.004 units,
    // well inside 0.02.
    EXPECT_NEAR(prop.Position().y, c.height, 0.02f);
    EXPECT_FLOAT_EQ(prop.Position().x, 3.0f);
    EXPECT_FLOAT_EQ(prop.Position().z, -1.0f);
    EXPECT_FLOAT_EQ(motion.StartY(), 2.0f);
    EXPECT_FLOAT_EQ(motion.EndY(), 2.5f);
}

// Heights follow from a 0.5 s delay: at 1.5 s with speed 2, (1.5 - 0.5) / 2 is half a leg, so 2 +
// 0.25.
INSTANTIATE_TEST_SUITE_P(Cases, Bobbing,
                         ::testing::Values(BobCase{2.0f, 0.4, 2.0f},  // the delay: still
                                           BobCase{2.0f, 1.5, 2.25f}, // half way up
                                           BobCase{2.0f, 2.5, 2.5f},  // top after one leg
                                           BobCase{2.0f, 4.5, 2.0f},  // back down after two
                                           BobCase{2.0f, 6.5, 2.5f},  // and again, for ever
                                           BobCase{4.0f, 2.5, 2.25f}, // a longer leg bobs slower
                                           BobCase{4.0f, 8.5, 2.0f}));

TEST_F(PropsTest, BobbingNeverLeavesItsBand) {
    SceneObject& prop = scene.CreateObject("Prop");
    prop.SetPosition({0.0f, 2.0f, 0.0f});
    prop.Add<ObstacleUpwardMotion>().speed = 0.7f;
    // Both start outside the band, so the first frame replaces them.
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i < 600; ++i) {
        engine.Step();
        lowest  = std::min(lowest, prop.Position().y);
        highest = std::max(highest, prop.Position().y);
    }
    EXPECT_GE(lowest, 2.0f - 1e-5f);
    EXPECT_LE(highest, 2.5f + 1e-5f);
    // A prop that never moved would pass the two bounds above; this one proves it nearly reaches
    // the top.
    EXPECT_GT(highest, 2.49f);
}

struct TurnCase {
    int32_t speed, dir;
    double  at;  // game time
    float   yaw; // expected, degrees in [0, 360)
};
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << "speed " << c.speed << " dir " << c.dir << " at " << c.at << " s";
}

class Turning : public PropsTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turning, TurnsAboutWorldUpAtItsRate) {
    const TurnCase c    = GetParam();
    SceneObject&   prop = scene.CreateObject("Prop");
    prop.SetRotation(FromEulerDegrees({20.0f, 0.0f, 0.0f})); // tilted: the turn is about world up
    auto& turn = prop.Add<RotateObstacle>();
    turn.speed = c.speed;
    turn.dir   = c.dir;
    while (engine.Clock().physicsTime < c.at - 1e-9) engine.Step();
    const Vec3  forward = prop.Forward();
    // atan2 gives -180 to 180 with zero along +z; adding 360 before fmod turns -90 into 270.
    const float yaw     = std::fmod(glm::degrees(std::atan2(forward.x, forward.z)) + 360.0f, 360.0f);
    // Compares across the wrap: 359.99 against 0 is an error of -0.01, not 359.99.
    const float error   = std::remainder(yaw - c.yaw, 360.0f);
    EXPECT_NEAR(error, 0.0f, 0.05f) << "yaw " << yaw;
    // Turning about world up keeps forward.y constant, whereas a turn about the prop's own tilted
    // axis would change it.
    EXPECT_NEAR(glm::degrees(std::asin(-forward.y)), 20.0f, 0.01f) << "the tilt stays";
}

// Yaw is speed * dir * time in degrees: 100 * -1 * 0.9 is -90, written as 270.
INSTANTIATE_TEST_SUITE_P(Cases, Turning,
                         ::testing::Values(TurnCase{100, 1, 0.9, 90.0f}, TurnCase{100, 1, 3.6, 0.0f},
                                           TurnCase{100, -1, 0.9, 270.0f}, TurnCase{100, -1, 1.8, 180.0f},
                                           TurnCase{50, 1, 0.9, 45.0f}, TurnCase{100, 0, 2.0, 0.0f}));

} // namespace
} // namespace gym
