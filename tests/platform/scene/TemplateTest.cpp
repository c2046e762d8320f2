/*
 * Checks the copying of templates: object trees built outside the scene, handed to
 * engine.Templates().Add() and copied with Instantiate(). References inside the tree must point
 * into each copy, while those to objects outside stay as they are. Destroyed copies are reclaimed
 * at the next engine.Step() and may then serve as spares, so a test of reuse has to step between
 * Destroy() and the next Instantiate(). Recorder is the probe: it holds a reference, a count and a
 * journal of the hooks that ran.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/engine/Engine.h"

namespace gym {
namespace {

using test::Recorder;

class Templates : public ::testing::Test, public test::EngineFixture {
protected:
    // A customer-like tree: a root whose component references its own label child.
    const Template& MakeTemplate() {
        // Moving the unique_ptr into Add() does not move the objects, so the reference taken to
        // label stays good.
        auto  root  = std::make_unique<SceneObject>("customer");
        auto& label = root->AdoptChild(std::make_unique<SceneObject>("label"));
        root->SetTag("CUSTOMER");
        auto& r        = root->Add<Recorder>();
        r.target       = Ref<SceneObject>(label);
        r.count        = 3;
        // Has to be added second: Get<Recorder>() is expected to give the one with count 3, and
        // GetAll() to list this one at index 1.
        auto& outside  = root->Add<Recorder>();
        outside.target = Ref<SceneObject>(exit);
        return engine.Templates().Add("customer", std::move(root));
    }
    SceneObject& exit = scene.CreateObject("exit");
};

TEST_F(Templates, CopiesAreIndependentAndInnerReferencesPointIntoTheCopy) {
    const Template& t = MakeTemplate();
    SceneObject&    a = Instantiate(t, {1, 0, 0}, IdentityRotation());
    SceneObject&    b = Instantiate(t, {2, 0, 0}, IdentityRotation());

    auto* ra = a.Get<Recorder>();
    auto* rb = b.Get<Recorder>();
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->target.Get(), a.FindChild("label"));
    EXPECT_EQ(rb->target.Get(), b.FindChild("label"));
    EXPECT_EQ(ra->count, 3);
    EXPECT_EQ(a.Tag(), "CUSTOMER");
    EXPECT_EQ(a.Position(), Vec3(1, 0, 0));

    ra->count = 7;
    EXPECT_EQ(rb->count, 3);
    EXPECT_EQ(t.Root().Get<Recorder>()->count, 3) << "the template itself is untouched";

    std::vector<Recorder*> both;
    a.GetAll(both);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1]->target.Get(), &exit) << "outside references stay";
}

// Trees of every size, copied one after another and again from spares: each child's reference
// to its next sibling points into its own copy, and one to outside the tree stays.
TEST_F(Templates, InnerReferencesOfSmallAndLargeTreesPointIntoEachCopy) {
    std::vector<const Template*> templates;
    for (int children : {5, 40, 150, 600}) {
        auto                      root = std::make_unique<SceneObject>("tree");
        std::vector<SceneObject*> kids;
        for (int i = 0; i < children; ++i)
            kids.push_back(&root->AdoptChild(std::make_unique<SceneObject>("n")));
        // A second pass, since child i refers to child i + 1, which must exist by then. With 5
        // children, 0 to 3 point at the next one and 4 points at exit.
        for (int i = 0; i < children; ++i) {
            kids[static_cast<size_t>(i)]->Add<Recorder>().target =
                Ref<SceneObject>(i + 1 < children ? *kids[static_cast<size_t>(i + 1)] : exit);
        }
        // These pointers are used after further Add() calls, so a template must keep its address
        // when others are added.
        templates.push_back(&engine.Templates().Add("tree" + std::to_string(children), std::move(root)));
    }
    for (int round = 0; round < 3; ++round) {
        // Index 3, the tree of 600, comes up twice a round. Copies become spares only at the Step
        // below, so round 0 builds them all anew and later rounds can draw on spares.
        for (size_t k : {3u, 0u, 2u, 1u, 3u}) {
            SceneObject& copy = Instantiate(*templates[k], {}, IdentityRotation());
            const size_t n    = copy.ChildCount();
            for (size_t i = 0; i < n; ++i) {
                const SceneObject* next = i + 1 < n ? copy.Child(i + 1) : &exit;
                ASSERT_EQ(copy.Child(i)->Get<Recorder>()->target.Get(), next)
                    << n << " children, child " << i;
            }
            Destroy(copy);
        }
        engine.Step(); // the copies come back as spares for the next round
    }
}

TEST_F(Templates, TemplateComponentsNeverRunButCopiesDo) {
    std::vector<std::string>& j    = journal;
    auto                      root = std::make_unique<SceneObject>("fx");
    auto&                     r    = root->Add<Recorder>();
    r.journal                      = &j;
    r.label                        = "fx";
    const Template& t              = engine.Templates().Add("fx", std::move(root));
    engine.Advance(2);
    EXPECT_TRUE(j.empty());
    Instantiate(t, {}, IdentityRotation());
    // Both hooks ran inside Instantiate(), as no frame has passed since the journal was seen
    // empty.
    EXPECT_EQ(j, (std::vector<std::string>{"fx:create", "fx:activate"}));
}

TEST_F(Templates, InstanceUnderAParentKeepsTheWorldPose) {
    SceneObject& parent = scene.CreateObject("stack");
    parent.SetLocalPosition({0, 1, 0});
    const Template& t = MakeTemplate();
    // The position passed is a world position: under a parent at y = 1, a world y of 3 leaves a
    // local y of 3 - 1 = 2.
    SceneObject&    c = Instantiate(t, {0, 3, 0}, IdentityRotation(), &parent);
    EXPECT_EQ(c.Parent(), &parent);
    EXPECT_NEAR(c.Position().y, 3.0f, 1e-6f);
    EXPECT_NEAR(c.LocalPosition().y, 2.0f, 1e-6f);
}

// The two slots are told apart by an index in creation order, while pile shares its name with no
// sibling and gets none.
TEST_F(Templates, PathsNameSiblingsThatShareAName) {
    SceneObject& a  = scene.CreateObject("slot");
    SceneObject& b  = scene.CreateObject("slot");
    SceneObject& in = scene.CreateObject("pile", &b);
    EXPECT_EQ(a.Path(), "slot[0]");
    EXPECT_EQ(in.Path(), "slot[1]/pile");
}

} // namespace
} // namespace gym

namespace gym {
namespace {

// Here the template's Recorder carries the fixture's journal, so the hooks of its copies can be
// compared entry by entry.
class RecycledTemplates : public ::testing::Test, public test::EngineFixture {
protected:
    const Template& MakeTemplate() {
        auto  root = std::make_unique<SceneObject>("drink");
        auto& cap  = root->AdoptChild(std::make_unique<SceneObject>("cap"));
        auto& r    = root->Add<test::Recorder>();
        r.target   = Ref<SceneObject>(cap);
        r.count    = 2;
        r.label    = "drink";
        r.journal  = &journal;
        return engine.Templates().Add("drink", std::move(root));
    }
};

TEST_F(RecycledTemplates, ADestroyedCopyComesBackAsAFreshOne) {
    const Template& t                  = MakeTemplate();
    SceneObject&    first              = Instantiate(t, {1, 0, 0}, IdentityRotation());
    // This count and the inactive cap are traces that a reused copy must not show.
    first.Get<test::Recorder>()->count = 9;
    first.FindChild("cap")->SetActive(false);
    Ref<SceneObject> oldRef(first);
    // Read before Destroy(), because the object may be reused afterwards under a new id.
    const uint32_t   oldId = first.Id();
    Destroy(first);
    engine.Step(); // reclaimed: kept as a spare
    EXPECT_EQ(t.SpareCount(), 1u);

    journal.clear();
    SceneObject& second = Instantiate(t, {2, 0, 0}, IdentityRotation());
    // Down from 1 to 0, which shows that second was made from the spare.
    EXPECT_EQ(t.SpareCount(), 0u);
    EXPECT_FALSE(oldRef) << "references to the old copy stay none";
    EXPECT_NE(second.Id(), oldId);
    auto* r = second.Get<test::Recorder>();
    EXPECT_EQ(r->count, 2) << "field values come from the template again";
    EXPECT_EQ(r->target.Get(), second.FindChild("cap"));
    EXPECT_TRUE(second.FindChild("cap")->ActiveSelf());
    EXPECT_EQ(second.Position(), Vec3(2, 0, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"drink:create", "drink:activate"}));
    engine.Step();
    EXPECT_EQ(journal.back(), "drink:frame");
}

// One copy gains a child and the other loses its cap. Neither matches the template's tree any
// more, so the Step reclaims both without keeping a spare.
TEST_F(RecycledTemplates, ACopyWhoseShapeChangedIsNotKept) {
    const Template& t    = MakeTemplate();
    SceneObject&    copy = Instantiate(t, {}, IdentityRotation());
    scene.CreateObject("extra", &copy);
    Destroy(copy);
    SceneObject& other = Instantiate(t, {}, IdentityRotation());
    Destroy(*other.FindChild("cap"));
    Destroy(other);
    engine.Step();
    EXPECT_EQ(t.SpareCount(), 0u);
}

} // namespace
} // namespace gym
