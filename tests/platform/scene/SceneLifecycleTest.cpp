/*
 * Drives scenes through an engine one frame at a time and checks which notifications components
 * receive, and in what order. Most tests attach recorders that write to a journal, step the engine
 * and compare the whole journal, so an extra or misplaced call fails as surely as a lacking one.
 * Creation and activation happen inside the call that causes them, while start-up and requested
 * scene loads wait for the next Step. The other tests cover tag and component searches, cached
 * world transforms, scene loading and systems. Searches and transforms are compared with a plain
 * computation that uses no shortcut or cache.
 */
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

using test::Recorder;
using Journal = std::vector<std::string>;

class SceneLifecycle : public ::testing::Test, public test::EngineFixture {};

// The parent's recorder is added first and so comes first throughout. At the step both components
// start before either gets its first frame, so a frame can rely on its neighbours having started.
TEST_F(SceneLifecycle, ActiveObjectsCreateActivateThenStartAtTheNextFrameStep) {
    Journal&     j      = journal;
    SceneObject& parent = scene.CreateObject("parent");
    AddRecorder(parent, j, "p");
    SceneObject& child = scene.CreateObject("child", &parent);
    AddRecorder(child, j, "c");
    EXPECT_EQ(j, (Journal{"p:create", "p:activate", "c:create", "c:activate"}));

    j.clear();
    engine.Step();
    EXPECT_EQ(j, (Journal{"p:start", "c:start", "p:frame", "c:frame"}));
}

TEST_F(SceneLifecycle, InactiveObjectIsCreatedTheFirstTimeItBecomesActive) {
    Journal&     j      = journal;
    SceneObject& object = scene.CreateObject("sleeper");
    // Switched off before the recorder is added; added to an active object, it would be created at
    // once.
    object.SetActive(false);
    AddRecorder(object, j, "s");
    // Two frames pass to show that stepping alone does not wake the object.
    engine.Advance(2);
    EXPECT_TRUE(j.empty());

    object.SetActive(true);
    EXPECT_EQ(j, (Journal{"s:create", "s:activate"}));
    object.SetActive(false);
    object.SetActive(true);
    engine.Step();
    // Creation happens once however often the object is switched. Start-up, still pending through
    // the off and on, also runs once, at the step.
    EXPECT_EQ(j, (Journal{"s:create", "s:activate", "s:deactivate", "s:activate", "s:start", "s:frame"}));
}

TEST_F(SceneLifecycle, DeactivatingAnAncestorDeactivatesTheSubtree) {
    Journal&     j     = journal;
    SceneObject& root  = scene.CreateObject("root");
    SceneObject& child = scene.CreateObject("child", &root);
    AddRecorder(child, j, "c");
    // Uses up the start and first frame, so the journal below holds only what the deactivation
    // causes.
    engine.Step();
    j.clear();

    root.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child's own flag stays set, so switching the root back on would be enough to make it
    // active again.
    EXPECT_TRUE(child.ActiveSelf());
    engine.Step();
    EXPECT_EQ(j, (Journal{"c:deactivate"}));
}

// Made during a frame: a spawner sets fields on a fresh instance before its start-up runs.
class Spawner : public ComponentOf<Spawner> {
public:
    static constexpr std::string_view kTypeName = "Spawner";
    Journal*                          journal   = nullptr;
    bool                              spawned   = false;

    // Add runs OnCreate and OnActivate before it returns, while the journal is still unset, so
    // they leave no entry. The fields set afterwards are there in time for start-up, which waits
    // for the next frame. The flag keeps later frames from spawning more.
    void OnFrame() override {
        if (spawned) return;
        spawned            = true;
        SceneObject& fresh = GetScene()->CreateObject("fresh");
        auto&        r     = fresh.Add<Recorder>();
        r.journal          = journal;
        r.label            = "f";
        journal->push_back("spawner:set fields");
    }
};

TEST_F(SceneLifecycle, InstanceMadeDuringAFrameStartsAtTheNextFrame) {
    Journal& j       = journal;
    auto&    spawner = scene.CreateObject("spawner").Add<Spawner>();
    spawner.journal  = &j;
    engine.Step();
    // OnCreate and OnActivate ran with the fields unset; start-up waits for the next frame.
    EXPECT_EQ(j, (Journal{"spawner:set fields"}));
    engine.Step();
    EXPECT_EQ(j, (Journal{"spawner:set fields", "f:start", "f:frame"}));
}

TEST_F(SceneLifecycle, DestroyDeactivatesThenDestroysAndRefsReadNone) {
    Journal&         j      = journal;
    SceneObject&     object = scene.CreateObject("doomed");
    Recorder&        r      = AddRecorder(object, j, "d");
    // Refs are taken because plain references must not be used once the object is destroyed; a ref
    // can be asked whether its target is still there.
    Ref<SceneObject> objectRef(object);
    Ref<Recorder>    componentRef(r);
    engine.Step();
    j.clear();

    Destroy(object);
    // Both notifications arrive within the Destroy call, and the refs read none right after it,
    // without waiting for a frame.
    EXPECT_EQ(j, (Journal{"d:deactivate", "d:destroy"}));
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    engine.Step();
    EXPECT_EQ(j.size(), 2u) << "no notifications after destroy";
}

TEST_F(SceneLifecycle, DelayedDestroyHappensOnTheFirstFrameAtItsTime) {
    SceneObject&     object = scene.CreateObject("effect");
    Ref<SceneObject> ref(object);
    Destroy(object, 0.2f);
    // A frame lasts 1/60 s, so 11 frames end before 0.2 s and the twelfth lands on it. The sum of
    // such steps is not exact in floating point, and this pins that rounding does not delay the
    // destruction by a frame.
    engine.Advance(11); // 0.1833 s
    EXPECT_TRUE(ref);
    engine.Advance(1); // 0.2 s, as written
    EXPECT_FALSE(ref);
}

TEST_F(SceneLifecycle, QuitNotifiesActiveComponentsOnce) {
    Journal& j = journal;
    AddRecorder(scene.CreateObject("a"), j, "a");
    engine.Step();
    j.clear();
    engine.Quit();
    // The second call must be silent, so that a component can save or release things on quit
    // without guarding against a repeat.
    engine.Quit();
    EXPECT_EQ(j, (Journal{"a:quit"}));
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(SceneLifecycle, SearchesReturnActiveObjectsInSceneOrder) {
    SceneObject& a      = scene.CreateObject("a");
    SceneObject& inner  = scene.CreateObject("inner", &a);
    SceneObject& b      = scene.CreateObject("b");
    SceneObject& hidden = scene.CreateObject("hidden");
    for (SceneObject* o : {&a, &inner, &b, &hidden}) o->SetTag("ZONE");
    // The tag stays on the object, so its absence below is due to its being inactive and nothing
    // else.
    hidden.SetActive(false);

    std::vector<SceneObject*> found;
    FindAllWithTag("ZONE", found);
    EXPECT_EQ(found, (std::vector<SceneObject*>{&a, &inner, &b}));

    auto& r1 = inner.Add<Recorder>();
    auto& r2 = b.Add<Recorder>();
    hidden.Add<Recorder>();
    // The search for one returns the first in scene order: inner lies under a, which comes before
    // b.
    EXPECT_EQ(FindComponent<Recorder>(), &r1);
    std::vector<Recorder*> all;
    FindAllComponents(all);
    EXPECT_EQ(all, (std::vector<Recorder*>{&r1, &r2}));
}

// The search skips subtrees without tagged objects; it must still see every tag given, moved or
// taken away below untagged objects, exactly as a walk over every object in scene order does.
TEST_F(SceneLifecycle, SearchByTagFollowsTagsMovesAndRemovalsDeepInTheTree) {
    SceneObject& rig   = scene.CreateObject("rig");
    SceneObject& arm   = scene.CreateObject("arm", &rig);
    SceneObject& hand  = scene.CreateObject("hand", &arm);
    SceneObject& other = scene.CreateObject("other");
    SceneObject& deep  = scene.CreateObject("deep", &other);
    SceneObject& leaf  = scene.CreateObject("leaf", &deep);

    // The reference answer: visits the objects one by one and tests each, with no subtree skipped.
    // It is worked out anew after each edit.
    const auto walked = [&](std::string_view tag) {
        std::vector<SceneObject*> all;
        scene.ForEachObject([&](SceneObject& o) {
            if (o.ActiveInHierarchy() && o.HasTag(tag)) all.push_back(&o);
        });
        return all;
    };
    // The edits build on each other, so their order matters. After the fourth, deep, leaf and hand
    // are all tagged ZONE in one branch, with arm between the last two. Moving arm to the root
    // must come before deep is destroyed; otherwise arm and hand would go with it, and the SHOP
    // tag would vanish along with them.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"a tag deep below untagged objects", [&] { hand.SetTag("ZONE"); }},
        {"a second one in another tree", [&] { leaf.SetTag("ZONE"); }},
        {"the tagged subtree moved under the other", [&] { arm.SetParent(&leaf); }},
        {"its parent's tag changed too", [&] { deep.SetTag("ZONE"); }},
        {"a tag taken away", [&] { leaf.SetTag(std::string(SceneObject::kUntagged)); }},
        {"a tag changed to another", [&] { hand.SetTag("SHOP"); }},
        {"a subtree moved to the root", [&] { arm.SetParent(nullptr); }},
        {"a tagged object destroyed", [&] { Destroy(deep); }},
        {"a tagged object created under an untagged one",
         [&] { scene.CreateObject("late", &rig).SetTag("ZONE"); }},
    };
    // The vector is reused for all searches, so a search that appended instead of replacing its
    // contents would fail at the second one that finds something.
    std::vector<SceneObject*> found;
    for (const auto& [what, edit] : edits) {
        edit();
        // SHOP is searched from the start although hand receives it only at the sixth edit, which
        // also covers a tag that no object has.
        for (const char* tag : {"ZONE", "SHOP", "Untagged"}) {
            FindAllWithTag(tag, found);
            EXPECT_EQ(found, walked(tag)) << what << ", tag " << tag;
            const std::vector<SceneObject*> expected = walked(tag);
            // The single search must agree with the first of the full list, and give null when the
            // list is empty.
            EXPECT_EQ(FindWithTag(tag), expected.empty() ? nullptr : expected.front())
                << what << ", tag " << tag;
        }
    }
}

// Per-frame notifications: each type overrides some of them, one through a base class.
class Quiet : public ComponentOf<Quiet> {
public:
    static constexpr std::string_view kTypeName = "Quiet";
};

// Passes Derived on to ComponentOf, so that each concrete type gets its own identity although they
// share this base. The journal must be set before the first notification that writes to it.
template <class Derived>
class Noting : public ComponentOf<Derived> {
public:
    Journal*    journal = nullptr;
    std::string label;
    void        Note(const char* what) { journal->push_back(label + ":" + what); }
};

class Ticker : public Noting<Ticker> {
public:
    static constexpr std::string_view kTypeName = "Ticker";
    void                              OnFrame() override { Note("frame"); }
};

class Stepper : public Noting<Stepper> {
public:
    static constexpr std::string_view kTypeName = "Stepper";
    void                              OnPhysicsStep() override { Note("physics"); }
    void                              OnAfterFrame() override { Note("after"); }
};

// Puts the override in a class between the component and its base, to show that an inherited
// override counts as much as one written in the type itself. The this-> is needed because Note
// belongs to a base that depends on the template parameter, where a bare name is not looked up.
template <class Derived>
class TicksInBase : public Noting<Derived> {
public:
    void OnFrame() override { this->Note("frame"); }
};

class BaseTicker : public TicksInBase<BaseTicker> {
public:
    static constexpr std::string_view kTypeName = "BaseTicker";
};

// Attaches a component of the given type to a new object. The journal is set after Add, which is
// early enough because these types write only from per-frame notifications.
template <class T>
SceneObject& AddNoting(Scene& scene, Journal& j, const char* label) {
    SceneObject& o = scene.CreateObject(label);
    T&           c = o.Add<T>();
    // Quiet has no journal, so for it this block is dropped at compile time instead of failing to
    // compile.
    if constexpr (requires { c.journal; }) {
        c.journal = &j;
        c.label   = label;
    }
    return o;
}

TEST_F(SceneLifecycle, OnlyTypesThatOverrideAPerFrameNotificationAreCalledForIt) {
    // This journal is local and ends before the fixture's scene, so the types added here must not
    // write to it when they are deactivated or destroyed.
    Journal j;
    AddNoting<Ticker>(scene, j, "a");
    for (int i = 0; i < 100; ++i) AddNoting<Quiet>(scene, j, "quiet");
    SceneObject& b = AddNoting<Stepper>(scene, j, "b");
    AddNoting<BaseTicker>(scene, j, "c");

    EXPECT_EQ(scene.FrameCallCount(FrameCall::Frame), 2u) << "a and c only";
    EXPECT_EQ(scene.FrameCallCount(FrameCall::PhysicsStep), 1u);
    EXPECT_EQ(scene.FrameCallCount(FrameCall::AfterFrame), 1u);
    // With the physics step as long as the frame, each Step runs physics once, so the journal can
    // be compared exactly.
    engine.Clock().physicsStep = engine.Clock().frameLength;
    engine.Step();
    // The phases come before the order of creation: b was made after a, yet its physics note leads
    // and its after-frame note closes the list.
    EXPECT_EQ(j, (Journal{"b:physics", "a:frame", "c:frame", "b:after"}));

    // The lists keep creation order across a destroy, the reclaim and a later arrival.
    Destroy(b);
    AddNoting<Stepper>(scene, j, "d");
    AddNoting<Ticker>(scene, j, "e");
    engine.Step(); // d and e start in this frame's start-up
    j.clear();
    engine.Step();
    EXPECT_EQ(j, (Journal{"d:physics", "a:frame", "c:frame", "e:frame", "d:after"}));
    // a, c and e remain in the frame list; b and d never belonged to it.
    EXPECT_EQ(scene.FrameCallCount(FrameCall::Frame), 3u);
}

TEST_F(SceneLifecycle, WorldTransformFollowsTheParent) {
    SceneObject& parent = scene.CreateObject("parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation(FromEulerDegrees({0, 90, 0}));
    SceneObject& child = scene.CreateObject("child", &parent);
    // The parent's quarter turn about y takes +z to +x, so the offset (0, 0, 1) becomes (1, 0, 0)
    // and the child stands at 10 + 1 = 11.
    child.SetLocalPosition({0, 0, 1});
    const Vec3 world = child.Position();
    EXPECT_NEAR(world.x, 11.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);

    // The flag asks for the world pose to be kept, so the child's local values have to take over
    // the parent's position and turn.
    child.SetParent(nullptr, true);
    EXPECT_NEAR(child.Position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(ToEulerDegrees(child.Rotation()).y, 90.0f, 1e-3f);
    // An object cannot be its own parent: the chain up to the root would never end.
    EXPECT_FALSE(parent.SetParent(&parent));
}

// The world matrix from the local values up the parent chain, with nothing cached.
Mat4 UncachedWorld(const SceneObject& o) {
    // Scale is applied first, then rotation, then translation. The parent's matrix goes on the
    // left, so a point passes through the nearest object first and the root last.
    const Mat4 local = glm::translate(Mat4(1.0f), o.LocalPosition()) * glm::mat4_cast(o.LocalRotation()) *
                       glm::scale(Mat4(1.0f), o.LocalScale());
    return o.Parent() ? UncachedWorld(*o.Parent()) * local : local;
}

// The change is a plain function pointer, so the lambdas given for it cannot capture anything;
// they reach the objects through the four parameters.
struct TransformChange {
    const char* what;
    void (*apply)(SceneObject& top, SceneObject& middle, SceneObject& leaf, SceneObject& other);
};
// gtest finds this by its name and prints the label when a case fails, instead of the bytes of the
// struct.
void PrintTo(const TransformChange& c, std::ostream* os) { *os << c.what; }

// Runs one test body for each change listed below, on a new engine and scene each time.
class WorldCache : public SceneLifecycle, public ::testing::WithParamInterface<TransformChange> {};

// Every world value of the leaf of top/middle/leaf, read before a change (so it is cached),
// is right after it.
TEST_P(WorldCache, ReadsTheNewPoseAfterEveryChangeUpTheChain) {
    SceneObject& top    = scene.CreateObject("top");
    SceneObject& middle = scene.CreateObject("middle", &top);
    SceneObject& leaf   = scene.CreateObject("leaf", &middle);
    SceneObject& other  = scene.CreateObject("other");
    // Each level contributes something different, an offset at the top, a turn and a scale in the
    // middle and an offset at the leaf, so a stale value at one level shows in the leaf.
    top.SetLocalPosition({1, 2, 3});
    middle.SetLocalRotation(FromEulerDegrees({0, 30, 0}));
    middle.SetLocalScale({2, 2, 2});
    leaf.SetLocalPosition({0, 0, 1});
    other.SetLocalPosition({-4, 0, 0});
    other.SetLocalRotation(FromEulerDegrees({0, -90, 0}));
    const Vec3 probe{0.5f, 1.0f, -2.0f};
    (void)leaf.Position(), (void)leaf.InverseTransformPoint(probe), (void)leaf.LossyScale();

    GetParam().apply(top, middle, leaf, other);

    // Computed after the change, from the local values alone, so it holds whichever object the
    // change touched.
    const Mat4 expected = UncachedWorld(leaf);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(leaf.WorldMatrix()[column][row], expected[column][row], 1e-5f);
        }
    }
    // The last column of the matrix holds the translation, so the position is compared with column
    // 3.
    const Vec3 position = leaf.Position(), local = leaf.InverseTransformPoint(probe);
    const Vec3 wantLocal = Vec3(glm::inverse(expected) * Vec4(probe, 1.0f));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(position[k], expected[3][k], 1e-5f);
        EXPECT_NEAR(local[k], wantLocal[k], 1e-4f);
    }
    // The expected rotation is the product of the local rotations up the chain, not taken from the
    // matrix, because uneven scale would distort what is read from there.
    Quat rotation = IdentityRotation();
    for (const SceneObject* o = &leaf; o; o = o->Parent()) rotation = o->LocalRotation() * rotation;
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; only
    // its size is compared.
    EXPECT_NEAR(std::abs(glm::dot(leaf.Rotation(), rotation)), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WorldCache,
    ::testing::Values(
        TransformChange{"top moves",
                        [](SceneObject& top, SceneObject&, SceneObject&, SceneObject&) {
                            top.SetLocalPosition({5, 0, 0});
                        }},
        TransformChange{"top turns",
                        [](SceneObject& top, SceneObject&, SceneObject&, SceneObject&) {
                            top.SetLocalRotation(FromEulerDegrees({0, 90, 0}));
                        }},
        TransformChange{"top grows",
                        [](SceneObject& top, SceneObject&, SceneObject&, SceneObject&) {
                            // Uneven scale above a middle that is turned by 30 degrees shears the
                            // leaf's matrix, the hardest case for the inverse and the rotation.
                            top.SetLocalScale({1, 3, 1});
                        }},
        TransformChange{"middle placed in the world",
                        [](SceneObject&, SceneObject& middle, SceneObject&, SceneObject&) {
                            // A world position is turned into a local one through the parent: with
                            // the top unturned at (1, 2, 3), the local position becomes (-2, -2,
                            // 4).
                            middle.SetPosition({-1, 0, 7});
                        }},
        TransformChange{"middle turned in the world",
                        [](SceneObject&, SceneObject& middle, SceneObject&, SceneObject&) {
                            middle.LookAt({10, 0, 0});
                        }},
        TransformChange{"leaf moves",
                        [](SceneObject&, SceneObject&, SceneObject& leaf, SceneObject&) {
                            leaf.SetLocalPosition({0, 1, 0});
                        }},
        TransformChange{"leaf to another parent, pose kept",
                        [](SceneObject&, SceneObject&, SceneObject& leaf, SceneObject& other) {
                            leaf.SetParent(&other, true);
                        }},
        TransformChange{"leaf to another parent, locals kept",
                        [](SceneObject&, SceneObject&, SceneObject& leaf, SceneObject& other) {
                            // With its local values kept the leaf jumps: other stands at (-4, 0,
                            // 0) turned by -90 degrees, which takes the offset (0, 0, 1) to (-1,
                            // 0, 0), so the leaf ends at (-5, 0, 0).
                            leaf.SetParent(&other, false);
                        }},
        TransformChange{"middle to the root", [](SceneObject&, SceneObject& middle, SceneObject&,
                                                 SceneObject&) { middle.SetParent(nullptr, false); }},
        TransformChange{"middle under other, then other moves",
                        [](SceneObject&, SceneObject& middle, SceneObject&, SceneObject& other) {
                            // Reading middle between the two changes fills its cache again while
                            // the leaf is still unread, so the second change meets a chain that is
                            // only partly up to date.
                            middle.SetParent(&other, false);
                            (void)middle.Position();
                            other.SetLocalPosition({0, 0, 9});
                        }}));

TEST_F(SceneLifecycle, ReplacingTheSceneDestroysEverythingInIt) {
    Journal&     j      = journal;
    SceneObject& object = scene.CreateObject("old");
    AddRecorder(object, j, "o");
    Ref<SceneObject> ref(object);
    // The source builds a scene from a name on request; the engine calls it when it carries out
    // the load.
    engine.SetSceneSource([](std::string_view name, std::string&) {
        auto next = std::make_unique<Scene>(std::string(name));
        next->CreateObject("new");
        return next;
    });
    engine.LoadScene("Next");
    engine.LoadScene("Next"); // two requests in one frame load once
    EXPECT_TRUE(ref) << "the load waits for the frame";
    engine.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.CurrentScene()->Name(), "Next");
    // The old component is deactivated before it is destroyed, as with a single Destroy. It gets
    // no start or frame, since the scene is replaced before its first frame comes.
    EXPECT_EQ(j, (Journal{"o:create", "o:activate", "o:deactivate", "o:destroy"}));
}

TEST_F(SceneLifecycle, AsynchronousLoadReportsProgressAndDone) {
    engine.SetSceneSource(
        [](std::string_view name, std::string&) { return std::make_unique<Scene>(std::string(name)); });
    // The returned object is the caller's view of the load: it is updated as frames pass and can
    // be polled. Here the first step shows some progress and the second completes it.
    auto load = engine.LoadSceneAsync("Far");
    EXPECT_FALSE(load->done);
    EXPECT_EQ(load->progress, 0.0f);
    engine.Step();
    EXPECT_FALSE(load->done);
    EXPECT_GT(load->progress, 0.0f);
    engine.Step();
    EXPECT_TRUE(load->done);
    EXPECT_EQ(load->progress, 1.0f);
    EXPECT_EQ(engine.CurrentScene()->Name(), "Far");
}

// Asks for a scene at once from inside its frame, and notes the answer.
class ImpatientLoader : public ComponentOf<ImpatientLoader> {
public:
    static constexpr std::string_view kTypeName = "ImpatientLoader";
    int                               refused   = 0;
    // Counts refusals rather than attempts, so a load that slipped through would leave the count
    // short.
    void                              OnFrame() override {
        if (!Engine::Current()->LoadSceneNow("Next")) ++refused;
    }
};

TEST_F(SceneLifecycle, LoadingAtOnceDuringAFrameIsRefusedAndTheSceneStays) {
    int built = 0;
    engine.SetSceneSource([&](std::string_view name, std::string&) {
        ++built;
        return std::make_unique<Scene>(std::string(name));
    });
    // The refusals are logged on purpose, so they are kept off the console while the capture
    // collects them.
    Log::SetStderr(false);
    LogCapture           log;
    // Held as a ref so that, if a load did replace the scene, the check after the frames would
    // fail cleanly instead of reading a destroyed component.
    Ref<ImpatientLoader> loader(scene.CreateObject("loader").Add<ImpatientLoader>());
    engine.Advance(2);
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->refused, 2) << "once a frame";
    // The refusal comes before the source is asked, so no scene is built only to be thrown away.
    EXPECT_EQ(built, 0);
    EXPECT_EQ(engine.CurrentScene(), &scene);
    EXPECT_TRUE(log.Contains("during a frame"));
    EXPECT_TRUE(engine.LoadSceneNow("Next")) << "between frames it loads";
    EXPECT_EQ(engine.CurrentScene()->Name(), "Next");
    Log::SetStderr(true);
}

// Render is called once a Step, so the count shows whether the engine still holds the system.
class CountingSystem : public EngineSystem {
public:
    int  renders = 0;
    void Render() override { ++renders; }
};

TEST_F(SceneLifecycle, ASystemLeavesTheEngineItWasAddedToWhenDestroyed) {
    // The test owns the system and the engine is only given a reference, so the system has to take
    // itself off the engine's list when it is destroyed.
    auto system = std::make_unique<CountingSystem>();
    engine.AddSystem(*system);
    engine.Step();
    EXPECT_EQ(system->renders, 1);
    {
        Engine other;             // the current engine while the system goes
        other.AddSystem(*system); // moves over: one engine at a time
        EXPECT_EQ(engine.FindSystem<CountingSystem>(), nullptr);
        engine.AddSystem(*system);
        EXPECT_EQ(other.FindSystem<CountingSystem>(), nullptr);
        // The system belongs to the outer engine while another one is current. It must leave the
        // engine it was added to, not whichever is current at that moment.
        system.reset();
    }
    EXPECT_EQ(engine.FindSystem<CountingSystem>(), nullptr);
    // If the engine had kept the system, this step would call Render on a destroyed object.
    engine.Step();
}

TEST_F(SceneLifecycle, UnknownSceneKeepsTheCurrentOneAndSaysWhy) {
    // A source reports failure by returning no scene and filling in the error, whose text must
    // then appear in the log.
    engine.SetSceneSource([](std::string_view, std::string& error) {
        error = "not here";
        return std::unique_ptr<Scene>();
    });
    Log::SetStderr(false);
    LogCapture log;
    engine.LoadScene("Missing");
    // The request is only carried out here, so the failure is logged during the step and not by
    // LoadScene.
    engine.Step();
    EXPECT_EQ(engine.CurrentScene(), &scene);
    EXPECT_TRUE(log.Contains("not here"));
    Log::SetStderr(true);
}

} // namespace
} // namespace gym
