/*
 * Checks how animators play the clips of a graph while the engine steps at 60 frames per second. A
 * test sets flags on an animator, steps the engine, then compares the clip, its time and the
 * frames at which clip events called the character's operations. Since a flag takes effect only in
 * a later step, the expected frame numbers depend on when it was set. The last test needs no
 * engine and checks the ranges of body and rig weights.
 */
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/anim/AnimTypes.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

// The tests' frame numbers follow from these lengths and event times. The way into Kettle from any
// clip also requires dance to be false; otherwise a character that had moved on to Dance with
// kettle still set would be sent back.
constexpr const char* kWorkout = R"({
  "defaultClip": "Idle",
  "flags": ["walk", "kettle", "dance", "leave"],
  "clips": [
    {"name": "Idle", "length": 1, "loop": true},
    {"name": "Walk", "length": 0.5, "loop": true, "events": [
      {"time": 0, "operation": "Mark", "argument": 0},
      {"time": 0.25, "operation": "Mark", "argument": 1}]},
    {"name": "Kettle", "length": 1, "events": [
      {"time": 0.5, "operation": "HideBottle"},
      {"time": 1, "operation": "Mark", "argument": 9}]},
    {"name": "Dance", "length": 2, "events": [{"time": 2, "operation": "MoveOut"}]},
    {"name": "Leave", "length": 0.2, "events": [
      {"time": 0.1, "operation": "Vanish"},
      {"time": 0.1, "operation": "HideBottle"}]}
  ],
  "transitions": [
    {"from": "Idle", "to": "Walk", "conditions": {"walk": true}},
    {"from": "Walk", "to": "Idle", "conditions": {"walk": false}},
    {"from": "any", "to": "Kettle", "conditions": {"kettle": true, "dance": false}},
    {"from": "Kettle", "to": "Dance", "conditions": {"dance": true}, "exitTime": 1},
    {"from": "any", "to": "Leave", "conditions": {"leave": true}}
  ]
})";

// What a character's operations were called with, kept outside it: it may destroy itself.
struct Calls {
    std::vector<std::pair<uint64_t, int32_t>> marks; // (frame, argument)
    std::vector<uint64_t>                     hideBottle;
    std::vector<uint64_t>                     moveOut;
};

// A character whose operations note the engine frame they run in. Describe registers them under
// the names that the graph's events use, which is how an event finds its method.
class Athlete : public ComponentOf<Athlete> {
public:
    static constexpr std::string_view kTypeName = "Athlete";
    Calls*                            calls     = nullptr;

    void Describe(FieldVisitor& v) override {
        v.Op<&Athlete::Mark>("Mark");
        v.Op<&Athlete::HideBottle>("HideBottle");
        v.Op<&Athlete::MoveOut>("MoveOut");
        v.Op<&Athlete::Vanish>("Vanish");
    }
    void Mark(int32_t argument) { calls->marks.emplace_back(Frame(), argument); }
    void HideBottle() { calls->hideBottle.push_back(Frame()); }
    void MoveOut() { calls->moveOut.push_back(Frame()); }
    void Vanish() { Destroy(Object()); }

private:
    static uint64_t Frame() { return Engine::Current()->Clock().frame; }
};

class AnimatorTest : public ::testing::Test, public test::EngineFixture {
protected:
    AnimatorTest() {
        std::string error;
        EXPECT_TRUE(anim.Library().AddText("Workout.json", kWorkout, error)) << error;
        engine.AddSystem(anim);
    }

    // The graph name is set before the component is added, because the animator looks up its graph
    // at that point: it is in its default clip at once, and an unknown name is logged at once.
    Animator& MakeCharacter(const std::string& name, Calls& calls, const std::string& graph = "Workout") {
        SceneObject& object         = scene.CreateObject(name);
        object.Add<Athlete>().calls = &calls;
        auto animator               = std::make_unique<Animator>();
        animator->graph             = graph;
        return static_cast<Animator&>(object.AddComponent(std::move(animator)));
    }

    AnimationSystem anim;
    LogCapture      log;
    Calls           calls;
};

TEST_F(AnimatorTest, FlagsDriveTransitionsInTheNextAnimationStep) {
    Animator& a = MakeCharacter("Customer", calls);
    EXPECT_EQ(a.CurrentClip(), "Idle");
    a.SetFlag("walk", true);
    EXPECT_TRUE(a.GetFlag("walk"));
    EXPECT_EQ(a.CurrentClip(), "Idle");
    engine.Step();
    EXPECT_EQ(a.CurrentClip(), "Walk");
    // The step that enters a clip also plays its first frame, so the time is already 1/60 s and
    // not 0.
    EXPECT_NEAR(a.ClipTime(), 1.0f / 60.0f, 1e-5f);

    a.SetFlag("walk", false);
    EXPECT_FALSE(a.GetFlag("walk"));
    engine.Step();
    EXPECT_EQ(a.CurrentClip(), "Idle");

    // "any" transitions are checked in order and never restart the clip that plays.
    a.SetFlag("kettle", true);
    // The kettle flag stays set for all ten steps. If the clip were restarted, its time would be
    // 1/60 s instead of 10/60 s.
    engine.Advance(10);
    EXPECT_EQ(a.CurrentClip(), "Kettle");
    EXPECT_NEAR(a.ClipTime(), 10.0f / 60.0f, 1e-5f);
}

TEST_F(AnimatorTest, ClipEventsFireOnceAtTheirTimeAndTheEndEventAsTheClipEnds) {
    Animator& a = MakeCharacter("Customer", calls);
    a.SetFlag("kettle", true);
    // 29 frames are about 0.483 s, just short of the event at 0.5 s.
    engine.Advance(29);
    EXPECT_TRUE(calls.hideBottle.empty());
    engine.Step(); // 30 frames of 1/60 s: the clip reaches 0.5 s
    EXPECT_EQ(calls.hideBottle, (std::vector<uint64_t>{30}));
    engine.Advance(200); // the clip holds at its end: nothing fires again
    EXPECT_EQ(calls.hideBottle.size(), 1u);
    // The end event comes at 1 s, which is frame 60, and is not repeated while the clip holds.
    EXPECT_EQ(calls.marks, (std::vector<std::pair<uint64_t, int32_t>>{{60, 9}}));
    EXPECT_FLOAT_EQ(a.ClipTime(), 1.0f);
}

TEST_F(AnimatorTest, LoopingClipFiresItsEventsOncePerLoopAndTimeZeroAtEachStart) {
    Animator& a = MakeCharacter("Customer", calls);
    a.SetFlag("walk", true);
    engine.Advance(60); // two loops of 0.5 s, and the start of a third
    // Walk is entered in frame 1, which fires the event at time 0. Frame 15 reaches 0.25 s, frame
    // 30 wraps at 0.5 s and fires time 0 again, and frames 45 and 60 repeat the pattern.
    EXPECT_EQ(calls.marks,
              (std::vector<std::pair<uint64_t, int32_t>>{{1, 0}, {15, 1}, {30, 0}, {45, 1}, {60, 0}}));
}

TEST_F(AnimatorTest, ExitTimeHoldsTheWorkoutUntilItHasPlayedThrough) {
    Animator& a = MakeCharacter("Customer", calls);
    a.SetFlag("kettle", true);
    engine.Advance(20);
    // The condition for Dance holds from here on, but only 20 frames, a third of a second, have
    // played, so the exit time of 1 s still keeps the character in Kettle.
    a.SetFlag("dance", true);
    engine.Advance(40);
    EXPECT_EQ(a.CurrentClip(), "Kettle"); // 1 s played only now
    // Transitions are checked before the clip's time moves on. Frame 60 brings Kettle to 1 s, so
    // frame 61 is the first to find the exit time reached.
    engine.Step();
    EXPECT_EQ(a.CurrentClip(), "Dance");
    engine.Advance(300);
    // Frame 61 already plays the first of the dance's 120 frames, so its end falls 119 frames
    // later, in frame 180.
    EXPECT_EQ(calls.moveOut, (std::vector<uint64_t>{61 + 119})); // at the dance's end, 2 s in
}

TEST_F(AnimatorTest, AnEventThatDestroysItsObjectEndsTheDispatchSafely) {
    // The walker gets its own record, so its marks can be counted apart from the doomed
    // character's.
    Calls            walkerCalls;
    Animator&        doomed = MakeCharacter("Doomed", calls);
    Animator&        walker = MakeCharacter("Walker", walkerCalls);
    Ref<SceneObject> doomedObject(doomed.Object());
    doomed.SetFlag("leave", true);
    walker.SetFlag("walk", true);
    // Five frames are about 0.083 s, still before the events at 0.1 s; the sixth reaches them.
    engine.Advance(5);
    EXPECT_TRUE(doomedObject);
    engine.Step(); // 0.1 s into "Leave": Vanish, then HideBottle at the same time
    EXPECT_FALSE(doomedObject);
    EXPECT_TRUE(calls.hideBottle.empty()); // its object was gone before the second event
    engine.Advance(30);
    // The animation system must have dropped the destroyed character's animator and kept the
    // walker's.
    EXPECT_EQ(anim.TrackedCount(), 1u);
    // 36 frames have run in all, or 0.6 s, so the next mark at 0.75 s is not due yet.
    EXPECT_EQ(walkerCalls.marks.size(), 3u); // the other one walked on: 0 s, 0.25 s, 0.5 s
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AnimatorTest, MissingPiecesAreReportedOnceAndChangeNothing) {
    Animator& lost = MakeCharacter("Lost", calls, "Wrokout");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("Animator on \"Lost\": no animation graph named \"Wrokout\""));
    lost.SetFlag("walk", true);
    EXPECT_FALSE(lost.GetFlag("walk"));
    EXPECT_EQ(lost.CurrentClip(), "");
    engine.Advance(3);

    // A flag the graph lacks, and an operation no component declares.
    SceneObject& mute     = scene.CreateObject("Mute");
    auto         animator = std::make_unique<Animator>();
    animator->graph       = "Workout";
    // This object has no component with operations, so the events of Walk find nothing to call.
    Animator& a           = static_cast<Animator&>(mute.AddComponent(std::move(animator)));
    a.SetFlag("fly", true);
    a.SetFlag("fly", true);
    EXPECT_FALSE(a.GetFlag("fly"));
    a.SetFlag("walk", true);
    engine.Advance(60);
    EXPECT_EQ(log.Count(LogLevel::Error, "Animator on \"Mute\": graph \"Workout\" has no flag \"fly\""), 1);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "Animator on \"Mute\": clip \"Walk\" of graph \"Workout\" calls \"Mark\", which no "
                        "component of the object declares"),
              1);
    // One line each for the missing graph, the unknown flag and the missing operation, although
    // the flag was set twice and Mark came due five times in 60 frames.
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(BodyDataTest, BlendShapeAndRigWeightsStayInRange) {
    SkinnedMesh body;
    body.blendShapes = {"Fat", "Muscle"};
    body.weights     = {180.0f};
    // No engine runs here, so the test calls OnCreate itself. It brings the weights to one per
    // blend shape and limits the given 180 to 100.
    body.OnCreate();
    EXPECT_EQ(body.weights.size(), 2u);
    EXPECT_EQ(body.GetBlendShapeWeight(0), 100.0f);
    EXPECT_EQ(body.BlendShapeIndex("Muscle"), 1);

    // NaN needs its own case because it compares false with both limits, so a plain clamp could
    // let it through. Here it must become 0.
    const std::pair<float, float> cases[] = {{-5.0f, 0.0f}, {37.5f, 37.5f}, {250.0f, 100.0f}, {NAN, 0.0f}};
    for (const auto& [in, out] : cases) {
        body.SetBlendShapeWeight(1, in);
        EXPECT_EQ(body.GetBlendShapeWeight(1), out) << in;
    }
    // Two shapes make 0 and 1 the valid indices, so 2 is the first one past the end. Reading a bad
    // index gives 0.
    body.SetBlendShapeWeight(2, 50.0f); // no such shape: ignored
    EXPECT_EQ(body.GetBlendShapeWeight(2), 0.0f);
    EXPECT_EQ(body.GetBlendShapeWeight(-1), 0.0f);

    ArmRig                        rig;
    const std::pair<float, float> rigCases[] = {{-1.0f, 0.0f}, {0.25f, 0.25f}, {3.0f, 1.0f}};
    for (const auto& [in, out] : rigCases) {
        rig.SetWeight(in);
        EXPECT_EQ(rig.Weight(), out) << in;
    }
}

} // namespace
} // namespace gym
