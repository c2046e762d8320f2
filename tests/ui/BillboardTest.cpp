/*
 * Checks that a label carrying a Billboard turns its front to the camera whenever the engine
 * steps. Each test places the fixture's camera and a label, runs one or more frames, then compares
 * the label's world axes with the line from camera to label. The cases cover fixed viewpoints, a
 * label carried by a moving parent, a still scene, and a scene whose camera is switched off.
 */
#include "ui/Billboard.h"

#include <ostream>

#include <gtest/gtest.h>

#include "platform/camera/Camera.h"
#include "platform/camera/CameraSystem.h"
#include "platform/engine/Engine.h"

namespace gym {
namespace {

class BillboardTest : public ::testing::Test {
protected:
    BillboardTest() {
        camera = &scene.CreateObject("Camera");
        camera->Add<Camera>();
    }

    // The front side faces the camera: forward points straight away from it, and the label
    // stays upright (its right axis level) as far as world up allows.
    static void ExpectFacing(const SceneObject& label, const Vec3& cameraAt) {
        const Vec3 away = glm::normalize(label.Position() - cameraAt);
        // Both vectors have unit length, so the dot product is the cosine of the angle between
        // them: 0.9999 allows an error of about 0.8 degrees.
        EXPECT_GT(glm::dot(label.Forward(), away), 0.9999f);
        EXPECT_NEAR(label.Right().y, 0.0f, 1e-4f);
        // A level right axis alone would also pass for a label hanging upside down; this rules
        // that out.
        EXPECT_GE(label.Up().y, -1e-4f);
    }

    CameraSystem cameras;
    Engine       engine;
    // Members initialise in declaration order, so cameras and engine must stay above this line.
    // The comma expression registers the camera system before the scene is created.
    Scene&       scene  = (engine.AddSystem(cameras), engine.NewScene("Labels"));
    SceneObject* camera = nullptr;
};

// The parameter is the camera's offset from the label. No offset is straight up or down, where the
// view direction alone would not settle which way is level.
class FromAnySide : public BillboardTest, public ::testing::WithParamInterface<Vec3> {};

TEST_P(FromAnySide, FrontFacesTheCameraAndTiltsTowardIt) {
    SceneObject& label = scene.CreateObject("Label");
    label.SetPosition({1.0f, 2.0f, 3.0f});
    label.Add<Billboard>();
    camera->SetPosition(label.Position() + GetParam());
    engine.Step();
    ExpectFacing(label, camera->Position());
}

INSTANTIATE_TEST_SUITE_P(Sides, FromAnySide,
                         ::testing::Values(Vec3(0, 0, -8), Vec3(0, 0, 8), Vec3(8, 0, 0), Vec3(-8, 0, 0),
                                           Vec3(3, 9, -4), Vec3(-2, -6, 5)),
                         [](const ::testing::TestParamInfo<Vec3>& p) {
                             return "side" + std::to_string(p.index);
                         });

TEST_F(BillboardTest, OnATurningMovingParentItFacesTheCameraAfterEveryFrame) {
    SceneObject& carrier = scene.CreateObject("Carrier");
    SceneObject& label   = scene.CreateObject("Label", &carrier);
    label.SetLocalPosition({0.0f, 2.5f, 1.0f});
    label.Add<Billboard>();
    camera->SetPosition({0.0f, 12.0f, -9.0f});
    for (int i = 0; i < 90; ++i) {
        const float t = static_cast<float>(i);
        // By the last pass, i = 89, the parent has yawed 623 degrees, more than one and a half
        // turns, so the label's local rotation has to keep cancelling a changing parent rotation.
        carrier.SetRotation(FromEulerDegrees({0.0f, 7.0f * t, 0.0f}));
        carrier.SetPosition({0.05f * t, 0.0f, -0.03f * t});
        camera->SetPosition({std::sin(0.1f * t) * 6.0f, 12.0f, -9.0f});
        engine.Step();
        ExpectFacing(label, camera->Position());
    }
}

// While nothing moves the label is left alone, and it is turned again as soon as the camera
// moves, or game code turns the label away.
TEST_F(BillboardTest, StillItKeepsItsTurnAndTurnsBackWhenTheCameraMovesOrItIsTurned) {
    SceneObject& label = scene.CreateObject("Label");
    label.SetPosition({1.0f, 2.0f, 3.0f});
    label.Add<Billboard>();
    camera->SetPosition({4.0f, 9.0f, -6.0f});
    engine.Step();
    ExpectFacing(label, camera->Position());
    const Quat turned = label.LocalRotation();
    for (int i = 0; i < 3; ++i) engine.Step();
    // The comparison is exact, so even a tiny drift over the three idle frames fails.
    EXPECT_EQ(label.LocalRotation(), turned);

    label.SetRotation(FromEulerDegrees({0.0f, 75.0f, 0.0f}));
    engine.Step();
    EXPECT_EQ(label.LocalRotation(), turned);

    camera->SetPosition({-5.0f, 3.0f, 8.0f});
    engine.Step();
    ExpectFacing(label, camera->Position());
}

TEST_F(BillboardTest, WithoutACameraItKeepsItsRotation) {
    camera->SetActive(false);
    SceneObject& label = scene.CreateObject("Label");
    label.SetRotation(FromEulerDegrees({0.0f, 30.0f, 0.0f}));
    label.Add<Billboard>();
    engine.Step();
    EXPECT_GT(glm::dot(label.Forward(), FromEulerDegrees({0.0f, 30.0f, 0.0f}) * kWorldForward), 0.9999f);
}

} // namespace
} // namespace gym
