// The world the runner tests play in: the game's own host (every system, audio on the null
// backend, every component type) set up for a test (an in-memory store, seed 11), the game's
// templates and animation graphs read from the assets folder, and a code-made scene. Frames
// are 1/60 s and so is the physics step, so every frame runs exactly one physics step.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../TestHost.h"
#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/SoundManager.h"
#include "gym/CustomersSpawner.h"
#include "gym/MachineController.h"
#include "platform/anim/AnimTypes.h"
#include "platform/assets/SceneFiles.h"
#include "platform/audio/AudioTypes.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/UiTypes.h"
#include "player/CameraFollow.h"
#include "player/PlayerController.h"
#include "player/StackManager.h"
#include "ui/Register.h"

namespace gym::player_test {

inline std::filesystem::path AssetsDir() { return std::filesystem::path(GYM_SOURCE_DIR) / "assets"; }

// Counts the raises of the events the runner sends.
class EventCounter : public ComponentOf<EventCounter> {
public:
    static constexpr std::string_view kTypeName = "TestEventCounter";

    int hideDrinkZoneArrow   = 0;
    int hideWaterZoneArrow   = 0;
    int hideUpgradeZoneArrow = 0;
    int showTreadmillArrow   = 0;
    int hideTreadmillArrow   = 0;
    int showUpgradeView      = 0;

    void OnActivate() override {
        EventManager::OnHideDrinkZoneArrow().Add<&EventCounter::HideDrinkZoneArrow>(this);
        EventManager::OnHideWaterZoneArrow().Add<&EventCounter::HideWaterZoneArrow>(this);
        EventManager::OnHideUpgradeZoneArrow().Add<&EventCounter::HideUpgradeZoneArrow>(this);
        EventManager::OnShowTreadmillArrow().Add<&EventCounter::ShowTreadmillArrow>(this);
        EventManager::OnHideTreadmillArrow().Add<&EventCounter::HideTreadmillArrow>(this);
        EventManager::OnShowUpgradeView().Add<&EventCounter::ShowUpgradeView>(this);
    }
    void OnDeactivate() override {
        EventManager::OnHideDrinkZoneArrow().Remove<&EventCounter::HideDrinkZoneArrow>(this);
        EventManager::OnHideWaterZoneArrow().Remove<&EventCounter::HideWaterZoneArrow>(this);
        EventManager::OnHideUpgradeZoneArrow().Remove<&EventCounter::HideUpgradeZoneArrow>(this);
        EventManager::OnShowTreadmillArrow().Remove<&EventCounter::ShowTreadmillArrow>(this);
        EventManager::OnHideTreadmillArrow().Remove<&EventCounter::HideTreadmillArrow>(this);
        EventManager::OnShowUpgradeView().Remove<&EventCounter::ShowUpgradeView>(this);
    }

private:
    void HideDrinkZoneArrow() { ++hideDrinkZoneArrow; }
    void HideWaterZoneArrow() { ++hideWaterZoneArrow; }
    void HideUpgradeZoneArrow() { ++hideUpgradeZoneArrow; }
    void ShowTreadmillArrow() { ++showTreadmillArrow; }
    void HideTreadmillArrow() { ++hideTreadmillArrow; }
    void ShowUpgradeView() { ++showUpgradeView; }
};

// The runner made from its template, with the HUD pieces the level scene would give it.
struct RunnerRig {
    SceneObject*      object     = nullptr;
    PlayerController* controller = nullptr;
    StackManager*     stack      = nullptr;
    UiImage*          bar        = nullptr;
    SceneObject*      maxText    = nullptr;
    SceneObject*      plate      = nullptr; // the bar's own canvas
    Joystick*         joystick   = nullptr;
    Animator*         animator   = nullptr;
    RigidBody*        body       = nullptr;
};

// A machine with three energy and three water slots in a row, hidden until filled.
struct Machine {
    SceneObject*       object     = nullptr;
    MachineController* controller = nullptr;
};

inline Machine MakeMachine(Scene& scene, const Vec3& at) {
    Machine m;
    m.object = &scene.CreateObject("Treadmill");
    m.object->SetTag("WORKOUTZONE");
    m.object->SetPosition(at);
    auto& volume     = m.object->Add<Collider>();
    volume.size      = Vec3(3.0f, 2.0f, 3.0f);
    volume.center    = Vec3(0.0f, 1.0f, 0.0f);
    volume.isTrigger = true;
    m.controller     = &m.object->Add<MachineController>();
    for (int i = 0; i < 3; ++i) {
        SceneObject& e = scene.CreateObject("Energy" + std::to_string(i), m.object);
        e.SetLocalPosition(Vec3(-0.5f + 0.5f * static_cast<float>(i), 1.0f, 1.0f));
        e.SetActive(false);
        m.controller->energydrinks.emplace_back(e);
        SceneObject& w = scene.CreateObject("Water" + std::to_string(i), m.object);
        w.SetLocalPosition(Vec3(-0.5f + 0.5f * static_cast<float>(i), 1.2f, 1.0f));
        w.SetActive(false);
        m.controller->waterdrinks.emplace_back(w);
    }
    SceneObject& spot = scene.CreateObject("workoutpos", m.object);
    spot.SetLocalPosition(Vec3(0.0f, 0.0f, -0.5f));
    m.controller->workoutpos = spot;
    return m;
}

class PlayerWorld : public ::testing::Test {
protected:
    PlayerWorld() {
        engine.Clock().physicsStep = 1.0 / 60.0;
        std::string error;
        loaded    = host.LoadAssets(AssetsDir(), error);
        loadError = error;
    }

    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    SceneObject& Spawn(std::string_view templateName, const Vec3& position) {
        const Template* source = engine.Templates().Find(templateName);
        EXPECT_NE(source, nullptr) << templateName;
        return Instantiate(*source, position, source->Root().LocalRotation());
    }

    // A trigger box of `tag` standing on the floor at `position`, 3 x 2 x 3.
    SceneObject& Volume(std::string_view tag, const Vec3& position) {
        SceneObject& zone = scene.CreateObject(std::string(tag));
        zone.SetTag(std::string(tag));
        zone.SetPosition(position);
        auto& c     = zone.Add<Collider>();
        c.size      = Vec3(3.0f, 2.0f, 3.0f);
        c.center    = Vec3(0.0f, 1.0f, 0.0f);
        c.isTrigger = true;
        return zone;
    }

    // The runner at `position`; `setup` may change its controller before its start-up.
    template <class Setup>
    RunnerRig Runner(const Vec3& position, Setup setup) {
        RunnerRig r;
        r.object     = &Spawn("Runner", position);
        r.controller = r.object->Get<PlayerController>();
        r.stack      = r.object->Get<StackManager>();
        r.animator   = r.object->Get<Animator>();
        r.body       = r.object->Get<RigidBody>();

        SceneObject& canvas = scene.CreateObject("Hud");
        canvas.Add<UiCanvas>();
        SceneObject& bar = scene.CreateObject("Bar", &canvas);
        bar.Add<UiRect>();
        r.bar             = &bar.Add<UiImage>();
        r.bar->fillAmount = 0.0f;
        r.maxText         = &scene.CreateObject("MaxText", &canvas);
        r.maxText->Add<UiRect>();
        r.maxText->SetActive(false);
        r.plate = &scene.CreateObject("Plate", &canvas);
        r.plate->Add<UiRect>();
        SceneObject& stick = scene.CreateObject("Joystick", &canvas);
        stick.Add<UiRect>();
        r.joystick = &stick.Add<Joystick>();

        r.controller->progressBar   = r.bar;
        r.controller->maxText       = *r.maxText;
        r.controller->progressPlate = *r.plate;
        r.controller->joystick      = r.joystick;
        setup(*r.controller);
        return r;
    }
    RunnerRig Runner(const Vec3& position) {
        return Runner(position, [](PlayerController&) {});
    }

    // Puts an object somewhere at once; the next physics step sees it there.
    static void Put(SceneObject& object, const Vec3& position) { Teleport(object, position); }

    void   Frames(int n) { engine.Advance(n); }
    void   Seconds(double s) { engine.Advance(static_cast<int>(std::lround(s * 60.0))); }
    double Now() const { return engine.Clock().now; }

    GameHost         host; // the game's own systems and component types
    test::TestHost   testHost{host.Parts(), 11};
    Engine&          engine    = host.GetEngine();
    InputSystem&     input     = host.Input();
    UiSystem&        ui        = host.Ui();
    PhysicsWorld&    physics   = host.Physics();
    AnimationSystem& animation = host.Animation();
    AudioSystem&     audio     = host.Audio();
    SceneFiles&      files     = host.Files();
    Scene&           scene     = engine.NewScene("PlayerTest");
    bool             loaded    = false;
    std::string      loadError;
};

} // namespace gym::player_test
