#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace gym::physics_test {
namespace {

class PhysicsBlocking : public PhysicsScene {};

struct WallCase {
    const char*   name;
    ColliderShape runner;
    Vec3          wallSize; // before the wall's rotation
    float         wallYaw;  // degrees about y
    float         speed;    // world units per second
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class PhysicsStopsAtWalls : public PhysicsScene, public ::testing::WithParamInterface<WallCase> {};

// A runner (radius 0.3) pushed into a wall whose near face is at x = 2 stops at it, whatever
// the wall's thickness, and never comes out on the far side, also when one step carries it
// further than its own width.
TEST_P(PhysicsStopsAtWalls, WithoutPassingThrough) {
    const WallCase& c = GetParam();
    ASSERT_EQ(engine.Clock().physicsStep, 0.02);
    SceneObject& wall = Wall(Vec3(0.0f), c.wallSize);
    wall.SetRotation(FromEulerDegrees(Vec3(0.0f, c.wallYaw, 0.0f)));
    const float halfThickness = 0.5f * (c.wallYaw == 0.0f ? c.wallSize.x : c.wallSize.z);
    wall.SetPosition(Vec3(2.0f + halfThickness, 1.0f, 0.0f));

    SceneObject& runner            = Runner(Vec3(0.0f), c.runner);
    runner.Get<Walker>()->velocity = Vec3(c.speed, 0.0f, 0.0f);
    float furthest                 = 0.0f;
    for (int i = 0; i < 60; ++i) {
        StepPhysics();
        furthest = std::max(furthest, runner.Position().x);
    }
    EXPECT_NEAR(runner.Position().x, 2.0f - 0.3f, 2e-3f);
    EXPECT_LE(furthest, 2.0f - 0.3f + 2e-3f);
    EXPECT_NEAR(runner.Position().z, 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsStopsAtWalls,
    ::testing::Values(
        WallCase{"CapsuleThickWall", ColliderShape::Capsule, Vec3(2.0f, 2.0f, 6.0f), 0.0f, 10.0f},
        WallCase{"CapsuleThinWall", ColliderShape::Capsule, Vec3(0.05f, 2.0f, 6.0f), 0.0f, 10.0f},
        WallCase{"CapsuleTurnedWall", ColliderShape::Capsule, Vec3(6.0f, 2.0f, 0.05f), 90.0f, 10.0f},
        WallCase{"SphereThinWall", ColliderShape::Sphere, Vec3(0.05f, 2.0f, 6.0f), 0.0f, 10.0f},
        WallCase{"BoxThinWall", ColliderShape::Box, Vec3(0.05f, 2.0f, 6.0f), 0.0f, 10.0f},
        WallCase{"BoxTurnedWall", ColliderShape::Box, Vec3(6.0f, 2.0f, 0.05f), 270.0f, 10.0f},
        WallCase{"CapsuleThinWallAt40", ColliderShape::Capsule, Vec3(0.05f, 2.0f, 6.0f), 0.0f, 40.0f},
        WallCase{"SphereThinWallAt90", ColliderShape::Sphere, Vec3(0.01f, 2.0f, 6.0f), 0.0f, 90.0f},
        WallCase{"BoxThinWallAt40", ColliderShape::Box, Vec3(0.05f, 2.0f, 6.0f), 0.0f, 40.0f}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsBlocking, ARunnerPushingDiagonallyIntoAWallSlidesAlongIt) {
    Wall(Vec3(2.5f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 40.0f));
    SceneObject& runner            = Runner(Vec3(0.0f));
    runner.Get<Walker>()->velocity = Vec3(6.0f, 0.0f, 6.0f);
    RunSeconds(1.0);
    EXPECT_NEAR(runner.Position().x, 1.7f, 2e-3f);
    EXPECT_NEAR(runner.Position().z, 6.0f, 0.05f); // the sideways part of the move is kept
}

// A body that keeps its pace along walls, moved at 5 units/s into a wall at an angle off the
// wall's normal: how far it gets along the wall in a second. Straight on it stops; at a slant it
// slides at nearly the whole pace, where a plain body keeps only the sideways part.
struct SlantCase {
    const char* name;
    float       degrees; // off the wall's normal
    bool        keepsPace;
    float       least, most; // distance along the wall after one second
};
void PrintTo(const SlantCase& c, std::ostream* os) { *os << c.name; }

class PhysicsSlidesAlongWalls : public PhysicsScene, public ::testing::WithParamInterface<SlantCase> {};

TEST_P(PhysicsSlidesAlongWalls, AtThePaceItsSlantGives) {
    const SlantCase& c = GetParam();
    Wall(Vec3(2.5f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 40.0f));
    SceneObject& runner                          = Runner(Vec3(1.7f, 0.0f, 0.0f));
    runner.Get<RigidBody>()->keepsPaceAlongWalls = c.keepsPace;
    const float a                                = glm::radians(c.degrees);
    runner.Get<Walker>()->velocity               = Vec3(std::cos(a), 0.0f, std::sin(a)) * 5.0f;
    RunSeconds(1.0);
    EXPECT_NEAR(runner.Position().x, 1.7f, 2e-3f) << "it stays out of the wall";
    EXPECT_GE(runner.Position().z, c.least);
    EXPECT_LE(runner.Position().z, c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsSlidesAlongWalls,
    ::testing::Values(SlantCase{"StraightOnStops", 0.0f, true, 0.0f, 1e-3f},
                      SlantCase{"NearlyStraightCrawls", 4.0f, true, 0.2f, 0.45f},
                      SlantCase{"TwentyDegreesKeepsMostOfThePace", 20.0f, true, 3.5f, 4.2f},
                      SlantCase{"FortyFiveDegreesKeepsAllOfIt", 45.0f, true, 4.8f, 5.05f},
                      SlantCase{"APlainBodyKeepsTheSidewaysPart", 20.0f, false, 1.6f, 1.8f}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsBlocking, AVelocityIntoAWallLosesItsPartIntoTheWall) {
    Wall(Vec3(2.5f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 40.0f));
    SceneObject& runner = Runner(Vec3(0.0f));
    auto&        body   = *runner.Get<RigidBody>();
    body.velocity       = Vec3(5.0f, 0.0f, 2.0f);
    RunSeconds(1.0);
    EXPECT_NEAR(runner.Position().x, 1.7f, 2e-3f);
    EXPECT_NEAR(runner.Position().z, 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(body.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(body.velocity.z, 2.0f);

    body.SetVelocityZero();
    const Vec3 resting = runner.Position();
    RunSeconds(0.5);
    EXPECT_EQ(runner.Position(), resting);
}

TEST_F(PhysicsBlocking, AKinematicBodyGoesWhereItIsMoved) {
    Wall(Vec3(2.5f, 1.0f, 0.0f), Vec3(1.0f, 2.0f, 40.0f));
    SceneObject& runner                  = Runner(Vec3(0.0f));
    runner.Get<RigidBody>()->isKinematic = true;
    runner.Get<Walker>()->velocity       = Vec3(10.0f, 0.0f, 0.0f);
    RunSeconds(1.0);
    EXPECT_NEAR(runner.Position().x, 10.0f, 1e-3f);
}

TEST_F(PhysicsBlocking, ScenerySetDownOnABodyPushesItOutTheShortWay) {
    SceneObject& runner = Runner(Vec3(0.0f));
    StepPhysics();
    // A machine appears where the runner stands, its near side 0.2 from the runner's axis.
    Wall(Vec3(1.2f, 1.0f, 0.0f), Vec3(2.0f, 2.0f, 2.0f));
    StepPhysics();
    EXPECT_NEAR(runner.Position().x, 0.2f - 0.3f, 1e-3f);
    EXPECT_NEAR(runner.Position().z, 0.0f, 1e-4f);
}

TEST_F(PhysicsBlocking, MoveRotationTurnsTheBodyWithinTheStep) {
    SceneObject& runner = Runner(Vec3(0.0f));
    const Quat   facing = LookRotation(Vec3(1.0f, 0.0f, 0.0f));
    runner.Get<RigidBody>()->MoveRotation(facing);
    EXPECT_NE(runner.Rotation(), facing); // not before the step
    StepPhysics();
    EXPECT_NEAR(glm::dot(runner.Forward(), Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
}

} // namespace
} // namespace gym::physics_test
