// Models standing between the camera and what it keeps in sight are drawn see-through, with
// their shadow kept; the rest, and the target's own parts, are drawn as they are.
#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/camera/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Model.h"

namespace gym {
namespace {

class SightTest : public ::testing::Test, public test::EngineFixture {
protected:
    SightTest() {
        // Above and behind the target, looking down at it, as the level camera does.
        SceneObject& eye = scene.CreateObject("Camera");
        eye.SetPosition(Vec3(0, 10, -8));
        eye.SetRotation(FromEulerDegrees(Vec3(51.34f, 0, 0)));
        camera                     = &eye.Add<Camera>();
        SceneObject& t             = scene.CreateObject("Runner");
        target                     = &t;
        SceneObject& torso         = scene.CreateObject("Torso", &t);
        torso.Add<Model>().size    = Vec3(0.5f, 1.6f, 0.4f);
        torso.Get<Model>()->center = Vec3(0, 0.8f, 0);
    }
    Model& Box(const char* name, Vec3 at, Vec3 size) {
        SceneObject& o = scene.CreateObject(name);
        o.SetPosition(at);
        Model& m = o.Add<Model>();
        m.size   = size;
        m.center = Vec3(0, size.y * 0.5f, 0);
        return m;
    }
    // Where the gathered box instances went: see-through ones, drawn opaque ones, shadows alone.
    struct Counts {
        size_t seeThrough = 0, opaque = 0, shadowOnly = 0;
    };
    Counts Gather() {
        engine.Step();
        DrawList list;
        GatherScene(scene, 1.0f, PoseTable{}, list);
        Counts     c;
        const auto box = static_cast<size_t>(ModelShape::Box);
        for (const ShapeInstance& i : list.transparent[box]) c.seeThrough += i.color.w < 0.5f ? 1 : 0;
        for (const ShapeInstance& i : list.opaque[box]) (i.size.w > 1.5f ? c.shadowOnly : c.opaque) += 1;
        return c;
    }

    Camera*      camera = nullptr;
    SceneObject* target = nullptr;
};

TEST_F(SightTest, AWallBetweenTheCameraAndTheTargetIsSeeThroughAndKeepsItsShadow) {
    Box("Fridge", Vec3(0, 0, -1.2f), Vec3(2.2f, 2.0f, 0.8f));
    Box("Aside", Vec3(4, 0, -1.2f), Vec3(2.2f, 2.0f, 0.8f));
    Box("Behind", Vec3(0, 0, 2.0f), Vec3(2.2f, 2.0f, 0.8f));
    camera->keepInSight = Ref<SceneObject>(*target);
    const Counts kept   = Gather();
    EXPECT_EQ(kept.seeThrough, 1u) << "the fridge in front";
    EXPECT_EQ(kept.shadowOnly, 1u) << "its shadow";
    EXPECT_EQ(kept.opaque, 3u) << "the target's torso, the box aside and the one behind";

    camera->keepInSight = Ref<SceneObject>();
    const Counts plain  = Gather();
    EXPECT_EQ(plain.seeThrough, 0u);
    EXPECT_EQ(plain.shadowOnly, 0u);
    EXPECT_EQ(plain.opaque, 4u);
}

} // namespace
} // namespace gym
