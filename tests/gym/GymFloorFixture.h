// The gym floor under test: the game's own host (every system and component type) set up for
// a test (an in-memory store, a fixed seed, its log and events heard), the game's own assets
// (templates, animation graphs, sounds) read from the source tree, and a small floor built in
// code on which machines and customers are placed from their templates.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "../TestHost.h"
#include "app/GameHost.h"
#include "core/EventManager.h"
#include "gym/CustomerController.h"
#include "gym/CustomersSpawner.h"
#include "gym/MachineController.h"
#include "platform/anim/AnimTypes.h"
#include "platform/assets/SceneFiles.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavTypes.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace gym::test {

inline std::filesystem::path GymAssets() { return std::filesystem::path(GYM_SOURCE_DIR) / "assets"; }

class GymFloorTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    GymFloorTest() {
        std::string error;
        loaded    = host.LoadAssets(GymAssets(), error);
        loadError = error;

        scene                      = &engine.NewScene("GymFloor");
        SceneObject& floor         = scene->CreateObject("Floor");
        floor.Add<NavFloor>().size = {30.0f, 0.2f, 30.0f};
        builder                    = &scene->CreateObject("Navigation").Add<NavMeshBuilder>();
    }

    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    // Scene building.
    const Template& TemplateNamed(std::string_view name) {
        const Template* t = engine.Templates().Find(name);
        EXPECT_NE(t, nullptr) << "no template " << name;
        return *t;
    }
    SceneObject& Place(std::string_view templateName, const Vec3& at, float yawDegrees = 0.0f) {
        return Instantiate(TemplateNamed(templateName), at, FromEulerDegrees({0.0f, yawDegrees, 0.0f}));
    }
    MachineController& PlaceMachine(std::string_view templateName, const Vec3& at, float yawDegrees = 0.0f) {
        return *Place(templateName, at, yawDegrees).Get<MachineController>();
    }
    // The spawner with every customer template, and its exit point.
    CustomersSpawner& AddSpawner(const Vec3& at, const Vec3& exitAt) {
        SceneObject& exit = scene->CreateObject("Exit");
        exit.SetPosition(exitAt);
        SceneObject& object = scene->CreateObject("Spawner");
        object.SetPosition(at);
        CustomersSpawner& spawner  = object.Add<CustomersSpawner>();
        spawner.cutomerTemplate    = {TemplateRefTo("CustomerNormal1"), TemplateRefTo("CustomerNormal2"),
                                      TemplateRefTo("CustomerFatman")};
        spawner.vipCutomerTemplate = TemplateRefTo("CustomerVIP");
        spawner.bodybuilderCutomerTemplate = TemplateRefTo("CustomerBodybuilder");
        spawner.cashier                    = exit;
        return spawner;
    }
    TemplateRef TemplateRefTo(std::string_view name) { return TemplateRef{&TemplateNamed(name)}; }
    // A customer made from its template, sent to `machine` and leaving through `exit`.
    CustomerController& PlaceCustomer(std::string_view templateName, const Vec3& at,
                                      MachineController& machine, const Vec3& exitAt) {
        SceneObject& exit = scene->CreateObject("Exit");
        exit.SetPosition(exitAt);
        CustomerController& customer = *Place(templateName, at).Get<CustomerController>();
        customer.target              = machine.workoutpos;
        customer.cashier             = exit;
        return customer;
    }
    // The runner as the machines see it: a body tagged "Player".
    SceneObject& AddRunner(const Vec3& at) {
        SceneObject& runner = scene->CreateObject("Runner");
        runner.SetTag("Player");
        runner.SetPosition(at);
        Collider& shape                     = runner.Add<Collider>();
        shape.shape                         = ColliderShape::Capsule;
        shape.radius                        = 0.3f;
        shape.height                        = 1.8f;
        shape.center                        = {0.0f, 0.9f, 0.0f};
        runner.Add<RigidBody>().isKinematic = true;
        return runner;
    }
    void BuildNavMesh() { ASSERT_TRUE(builder->Rebuild()); }

    // Frames: steps until `done` holds (true) or `seconds` have passed (false).
    bool RunUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {}) {
        const int frames = static_cast<int>(seconds * 60.0) + 1;
        for (int i = 0; i < frames; ++i) {
            engine.Step();
            if (each) each();
            if (done()) return true;
        }
        return false;
    }
    double Now() const { return engine.Clock().now; }

    // What the bus raised, in order.
    int Raised(std::string_view name) const {
        int n = 0;
        for (const RaisedEvent& e : events) n += e.name == name ? 1 : 0;
        return n;
    }
    std::vector<std::string> RaisedNames(std::initializer_list<std::string_view> only) const {
        std::vector<std::string> names;
        for (const RaisedEvent& e : events) {
            for (std::string_view n : only) {
                if (e.name == n) names.push_back(e.name);
            }
        }
        return names;
    }
    std::vector<Vec3> CollectedPositions() const {
        std::vector<Vec3> out;
        for (const RaisedEvent& e : events) {
            if (e.name == "OnCollectMoney") out.push_back(std::get<Vec3>(e.payload));
        }
        return out;
    }

    static int ActiveCount(const std::vector<Ref<SceneObject>>& objects) {
        int n = 0;
        for (const Ref<SceneObject>& o : objects) n += o && o->ActiveSelf() ? 1 : 0;
        return n;
    }
    int         ErrorLines() const { return testHost.ErrorCount(); }
    std::string ErrorText() const { return testHost.Errors(); }

    GameHost                  host; // the game's own systems and component types
    TestHost                  testHost{host.Parts(), 20240611};
    MemorySettingsStore&      store      = testHost.store;
    LogCapture&               log        = testHost.log;    // this game's lines
    std::vector<RaisedEvent>& events     = testHost.events; // what the bus raised, in order
    Engine&                   engine     = host.GetEngine();
    PhysicsWorld&             physics    = host.Physics();
    NavigationWorld&          navigation = host.Navigation();
    AnimationSystem&          animation  = host.Animation();
    AudioSystem&              audio      = host.Audio();
    SceneFiles&               files      = host.Files();
    Scene*                    scene      = nullptr;
    NavMeshBuilder*           builder    = nullptr;
    bool                      loaded     = false;
    std::string               loadError;
};

} // namespace gym::test
