// A scene with the physics world installed, and the pieces the physics tests build from:
// zones (trigger boxes), walls (solid boxes), runners (a capsule with a rigid body that walks
// by moving its body in OnPhysicsStep), and a component that writes down trigger notifications.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace gym::physics_test {

using Journal = std::vector<std::string>;

// Writes "<label>:enter:<other object>" and "<label>:leave:<other object>".
class TriggerJournal : public ComponentOf<TriggerJournal> {
public:
    static constexpr std::string_view kTypeName = "TriggerJournal";

    Journal*               journal = nullptr;
    std::string            label;
    std::vector<Collider*> others; // the colliders passed in, in order

    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerLeave(Collider& other) override { Note("leave", other); }

private:
    void Note(const char* what, Collider& other) {
        others.push_back(&other);
        if (journal) journal->push_back(label + ":" + what + ":" + other.Object().Name());
    }
};

// Walks its rigid body at a constant velocity, the way a player's controller does.
class Walker : public ComponentOf<Walker> {
public:
    static constexpr std::string_view kTypeName = "TestWalker";

    Vec3 velocity{0.0f}; ///< world units per second

    void OnPhysicsStep() override {
        if (velocity == Vec3(0.0f)) return;
        if (auto* body = Object().Get<RigidBody>()) {
            body->MovePosition(Object().Position() + velocity * Time::PhysicsStep());
        }
    }
};

struct PhysicsScene : ::testing::Test {
    Journal      journal;
    Engine       engine;
    PhysicsWorld physics;
    Scene&       scene = (engine.AddSystem(physics), engine.NewScene("T"));

    SceneObject& Box(const std::string& name, const Vec3& position, const Vec3& size, bool trigger) {
        SceneObject& object = scene.CreateObject(name);
        object.SetPosition(position);
        auto& c     = object.Add<Collider>();
        c.shape     = ColliderShape::Box;
        c.size      = size;
        c.isTrigger = trigger;
        return object;
    }
    SceneObject& Zone(const std::string& name, const Vec3& position, const Vec3& size = Vec3(2.0f)) {
        SceneObject& zone = Box(name, position, size, true);
        Listen(zone, name);
        return zone;
    }
    SceneObject& Wall(const Vec3& position, const Vec3& size) { return Box("Wall", position, size, false); }
    // A capsule 1.8 high standing on its position, radius 0.3, with a body and a walker.
    SceneObject& Runner(const Vec3& position, ColliderShape shape = ColliderShape::Capsule) {
        SceneObject& runner = scene.CreateObject("Runner");
        runner.SetPosition(position);
        auto& c  = runner.Add<Collider>();
        c.shape  = shape;
        c.radius = 0.3f;
        c.height = 1.8f;
        c.size   = Vec3(0.6f, 1.8f, 0.6f);
        c.center = shape == ColliderShape::Sphere ? Vec3(0.0f, 0.3f, 0.0f) : Vec3(0.0f, 0.9f, 0.0f);
        runner.Add<RigidBody>();
        runner.Add<Walker>();
        return runner;
    }
    TriggerJournal& Listen(SceneObject& object, const std::string& label) {
        auto& j   = object.Add<TriggerJournal>();
        j.journal = &journal;
        j.label   = label;
        return j;
    }
    // Runs frames until one more physics step has run.
    void StepPhysics(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            const double reached = engine.Clock().physicsTime;
            while (engine.Clock().physicsTime == reached) engine.Step();
        }
    }
    void RunSeconds(double seconds) { StepPhysics(int(seconds / engine.Clock().physicsStep + 0.5)); }
};

} // namespace gym::physics_test
