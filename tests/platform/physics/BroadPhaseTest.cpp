/*
 * Overlaps kept by the physics world are checked against a plain pairwise geometry test, and
 * colliders and bodies are loaded from scene text. The first test scatters colliders from a fixed
 * seed, moves some of them before each physics step, then compares AreOverlapping with
 * ShouldOverlap for every pair. ShouldOverlap reads the shapes as they stand when it is called, so
 * it has to run after StepPhysics. The second test builds its own engine because its scene comes
 * from JSON instead of the fixture.
 */
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/assets/SceneFiles.h"
#include "platform/physics/PhysicsTypes.h"

namespace gym::physics_test {
namespace {

class PhysicsBroadPhase : public PhysicsScene {
protected:
    // The body a collider belongs to: on its object or the nearest ancestor.
    static const RigidBody* BodyOf(const Collider& c) {
        for (const SceneObject* o = &c.Object(); o; o = o->Parent()) {
            if (const RigidBody* b = o->Get<RigidBody>()) return b;
        }
        return nullptr;
    }
    static bool ShouldOverlap(const Collider& a, const Collider& b) {
        // At least one side must be a trigger: two solids never count as overlapping, however deep
        // they sit in each other.
        if (!a.isTrigger && !b.isTrigger) return false;
        if (&a.Object() == &b.Object()) return false;
        const RigidBody* body = BodyOf(a);
        // The null check matters: two colliders without a body both give nullptr, and comparing
        // those alone would rule out every bodiless pair.
        if (body && body == BodyOf(b)) return false;
        return Overlaps(a.WorldShapeNow(), b.WorldShapeNow());
    }
};

// Random colliders of every shape and size (some far larger than a cell, some nested under
// others, some carried by bodies) jump about; after every step the world's overlaps are
// exactly those found by testing every pair.
TEST_F(PhysicsBroadPhase, AgreesWithTestingEveryPairWhileThingsMove) {
    // A side of 30, given to some colliders below, is 20 of these cells long, while the smallest
    // extents of 0.1 fit many times into one.
    physics.SetCellSize(1.5f);
    std::mt19937                          rng(20240611u);
    std::uniform_real_distribution<float> place(-12.0f, 12.0f);
    std::uniform_real_distribution<float> extent(0.1f, 3.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);

    std::vector<SceneObject*> objects;
    std::vector<Collider*>    colliders;
    for (int i = 0; i < 150; ++i) {
        // Objects 9, 19, 29 and so on hang under the one made just before them, so back() never
        // meets an empty list.
        SceneObject* parent = (i % 10 == 9) ? objects.back() : nullptr;
        SceneObject& o      = scene.CreateObject("C" + std::to_string(i), parent);
        // Heights are squeezed to -1.2..1.2 while x and z span -12..12, which keeps the colliders
        // crowded enough to meet.
        o.SetPosition(Vec3(place(rng), place(rng) * 0.1f, place(rng)));
        o.SetRotation(FromEulerDegrees(Vec3(i % 7 == 0 ? angle(rng) : 0.0f, angle(rng), 0.0f)));
        if (i % 13 == 0) o.SetLocalScale(Vec3(1.5f, 0.5f, 2.0f));
        auto& c     = o.Add<Collider>();
        c.shape     = ColliderShape(i % 3);
        c.size      = i % 37 == 0 ? Vec3(30.0f, 2.0f, 4.0f) : Vec3(extent(rng), extent(rng), extent(rng));
        c.radius    = extent(rng) * 0.5f;
        c.height    = extent(rng) * 1.5f;
        c.center    = Vec3(0.0f, extent(rng) * 0.2f, 0.0f);
        c.isTrigger = rng() % 2 == 0;
        if (i % 15 == 4) o.Add<RigidBody>().isKinematic = true;
        objects.push_back(&o);
        colliders.push_back(&c);
    }

    for (int step = 0; step < 25; ++step) {
        for (int k = 0; k < 20; ++k) {
            SceneObject& o = *objects[rng() % objects.size()];
            // Every fifth move is a jump to anywhere on the plane; the others shift by at most 12
            // * 0.05 = 0.6 along x and z, less than one cell.
            o.SetPosition(k % 5 == 0 ? Vec3(place(rng), 0.0f, place(rng))
                                     : o.Position() + Vec3(place(rng), 0.0f, place(rng)) * 0.05f);
        }
        // The flag is flipped on a live collider, without disabling it first, so the next step has
        // to notice the change by itself.
        colliders[rng() % colliders.size()]->isTrigger ^= true;
        StepPhysics();

        // Mismatches are counted and only the first pair is named, so a failure gives one message
        // instead of up to 11175, the number of pairs.
        int                wrong = 0;
        std::ostringstream first;
        for (size_t i = 0; i < colliders.size(); ++i) {
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                const bool expected = ShouldOverlap(*colliders[i], *colliders[j]);
                if (physics.AreOverlapping(*colliders[i], *colliders[j]) == expected) continue;
                if (wrong++ == 0)
                    first << colliders[i]->Object().Name() << " and " << colliders[j]->Object().Name();
            }
        }
        ASSERT_EQ(wrong, 0) << "step " << step << ", first " << first.str();
    }
}

TEST(PhysicsSceneData, ColliderAndBodyFieldsAreDeclaredForSceneFiles) {
    RegisterPhysicsComponents();
    Engine       engine;
    PhysicsWorld physics;
    engine.AddSystem(physics);
    SceneFiles  files;
    std::string error;
    // The zone spans x from -1 to 1 and the runner's front starts at -1.4 + 0.3 = -1.1. The gap of
    // 0.1 takes three steps of 0.04 to close, so one step must still report no overlap.
    ASSERT_TRUE(files.AddSceneText("scenes/Gym.json", R"({"scene": "Gym", "objects": [
        {"name": "DrinkZone", "tag": "DRINKZONE", "position": [0, 1, 0], "components": [
            {"type": "Collider", "shape": "box", "size": [2, 2, 2], "isTrigger": true}]},
        {"name": "Runner", "tag": "Player", "position": [-1.4, 0, 0], "components": [
            {"type": "Collider", "shape": "capsule", "radius": 0.3, "height": 1.8,
             "center": [0, 0.9, 0]},
            {"type": "RigidBody", "isKinematic": false, "velocity": [2, 0, 0]}]}]})",
                                   engine.Templates(), error))
        << error;
    engine.SetSceneSource([&](std::string_view name, std::string& e) { return files.BuildScene(name, e); });
    ASSERT_TRUE(engine.LoadSceneNow("Gym"));

    Scene&    scene  = *engine.CurrentScene();
    Collider& zone   = *scene.FindRoot("DrinkZone")->Get<Collider>();
    Collider& runner = *scene.FindRoot("Runner")->Get<Collider>();
    EXPECT_EQ(runner.shape, ColliderShape::Capsule);
    engine.Advance(2); // one physics step: 0.04 units at 2 units/s, not yet inside
    EXPECT_FALSE(physics.AreOverlapping(zone, runner));
    engine.Advance(30);
    EXPECT_TRUE(physics.AreOverlapping(zone, runner));
}

} // namespace
} // namespace gym::physics_test
