/*
 * Pins down when sequences, coroutines tied to a component, resume and end. StartSequence() runs a
 * body up to its first co_await, then Engine::Advance() moves a fixed clock of 60 frames a second
 * and Walker notes the frame number at the steps it reaches, so timing is checked as a list of
 * frames. Further tests cover the game clock under a time scale, and routines ended by
 * StopSequence() or Destroy().
 */
#include "platform/sequence/Sequence.h"

#include <ostream>

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/engine/Engine.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace gym {
namespace {

// Notes the frame of every step it reaches.
class Walker : public ComponentOf<Walker> {
public:
    static constexpr std::string_view kTypeName = "Walker";

    std::vector<uint64_t> frames;
    SequenceHandle        handle;

    // Templated so that a float or a double reaches Wait() in its own type. The body uses members
    // after each resume, so it must not outlive its Walker.
    template <class Seconds>
    Sequence WaitThenNote(Seconds seconds, int times) {
        frames.push_back(Time::Frame());
        for (int i = 0; i < times; ++i) {
            co_await Wait(seconds);
            frames.push_back(Time::Frame());
        }
    }

    Sequence StopsItself() {
        frames.push_back(Time::Frame());
        co_await NextFrame();
        frames.push_back(Time::Frame());
        // Must come after a first co_await: StartSequence() runs the body up to there before it
        // returns, and the caller can store handle only then. The body still runs on to its next
        // co_await, where it ends.
        StopSequence(handle);
        co_await NextFrame();
        frames.push_back(999); // never reached
    }
};

class Sequences : public ::testing::Test, public test::EngineFixture {
protected:
    Walker& walker = scene.CreateObject("walker").Add<Walker>();
};

TEST_F(Sequences, BodyRunsAtOnceUpToItsFirstSuspension) {
    engine.Advance(3);
    StartSequence(walker, walker.WaitThenNote(1.0, 1));
    EXPECT_EQ(walker.frames, (std::vector<uint64_t>{3}));
}

struct WaitCase {
    double   seconds;
    bool     asFloat;     // written as game code writes it, 0.2f
    uint64_t resumeFrame; // started in frame 0 (before the first frame)
};
// How the case reads in test listings.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << "wait " << c.seconds << (c.asFloat ? "f" : ""); }

class WaitTiming : public Sequences, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTiming, ResumesOnTheFirstFrameAfterTheTimeHasPassed) {
    const WaitCase c = GetParam();
    StartSequence(walker, c.asFloat ? walker.WaitThenNote(static_cast<float>(c.seconds), 1)
                                    : walker.WaitThenNote(c.seconds, 1));
    engine.Advance(40);
    ASSERT_EQ(walker.frames.size(), 2u);
    EXPECT_EQ(walker.frames[1], c.resumeFrame);
}

// At 60 frames a second, 0.2 s is 12 frames. 0.2f lies slightly above 0.2, so a plain comparison
// with the time of frame 12 would wait until 13; the float cases rule that out. Zero and waits
// shorter than a frame take one frame.
INSTANTIATE_TEST_SUITE_P(FixedClock, WaitTiming,
                         ::testing::Values(WaitCase{0.00001, false, 1}, WaitCase{0.0, false, 1},
                                           WaitCase{0.2, false, 12}, WaitCase{0.5, false, 30},
                                           WaitCase{0.2, true, 12}, WaitCase{0.5, true, 30},
                                           WaitCase{0.3, true, 18}, WaitCase{1.0 / 60.0, true, 1},
                                           WaitCase{0.0001, true, 1}));

TEST_F(Sequences, GameTimeIsExactAfterAnHourAndWaitsKeepTheirFrameCount) {
    engine.Advance(36003);
    // 36003 / 60 = 600.05, compared exactly, so rounding errors must not pile up from frame to
    // frame.
    EXPECT_EQ(Time::Now(), 600.05);
    engine.Advance(216000 - 36003);
    EXPECT_EQ(Time::Now(), 3600.0);
    StartSequence(walker, walker.WaitThenNote(0.2f, 3));
    engine.Advance(40);
    EXPECT_EQ(walker.frames, (std::vector<uint64_t>{216000, 216012, 216024, 216036}));
}

// Adds up the step lengths its physics steps see.
class PhysicsClock : public ComponentOf<PhysicsClock> {
public:
    static constexpr std::string_view kTypeName = "PhysicsClock";
    double                            seen      = 0.0;
    void                              OnPhysicsStep() override { seen += Time::Delta(); }
};

TEST_F(Sequences, UnderATimeScalePhysicsStepsCoverTheGameTimeOnce) {
    PhysicsClock& physics = scene.CreateObject("physics").Add<PhysicsClock>();
    engine.Step();
    Time::SetScale(0.5f);
    const double from = engine.Clock().physicsTime;
    engine.Advance(120); // one second of game time
    EXPECT_NEAR(engine.Clock().physicsTime - from, 1.0, 0.02 + 1e-9);
    // The step lengths seen must add up to the clock's own physics time, so no step is counted
    // twice or left out.
    EXPECT_NEAR(physics.seen, engine.Clock().physicsTime - from, 1e-5);
}

// 60 frames at full scale give 1.0 and 60 at half scale 0.5, so 1.5; 60 more at full scale make
// 2.5. The wait starts in frame 120 and its 12 frames end at 132.
TEST_F(Sequences, ChangingTheTimeScaleCarriesOnFromTheTimeReached) {
    engine.Advance(60);
    Time::SetScale(0.5f);
    engine.Advance(60);
    EXPECT_DOUBLE_EQ(Time::Now(), 1.5);
    Time::SetScale(1.0f);
    StartSequence(walker, walker.WaitThenNote(0.2f, 1));
    engine.Advance(60);
    EXPECT_DOUBLE_EQ(Time::Now(), 2.5);
    EXPECT_EQ(walker.frames, (std::vector<uint64_t>{120, 132}));
}

TEST_F(Sequences, AWaitNeverResumesInTheFrameItBegan) {
    engine.Step();
    // Started in the middle of frame 1 with a zero wait: resumes in frame 2, not 1.
    StartSequence(walker, walker.WaitThenNote(0.0, 2));
    engine.Advance(3);
    EXPECT_EQ(walker.frames, (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(Sequences, StoppingFromInsideEndsItAtItsNextSuspension) {
    walker.handle = StartSequence(walker, walker.StopsItself());
    engine.Advance(5);
    EXPECT_EQ(walker.frames, (std::vector<uint64_t>{0, 1}));
    EXPECT_FALSE(IsSequenceRunning(walker.handle));
    EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
}

TEST_F(Sequences, DestroyingEndsTheRoutinesOfTheScenesOwnEngineWhicheverIsCurrent) {
    StartSequence(walker, walker.WaitThenNote(0.1, 100));
    Tweens::Scale(walker.Object(), Vec3(2.0f), 1.0f);
    engine.Step();
    Engine later; // now the current one
    // Has to reach the engine that owns the walker's scene, not the current one, for the routine
    // and the tween alike.
    Destroy(walker.Object());
    EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(Sequences, StoppingFromOutsideAndEndingWithTheComponent) {
    SequenceHandle h = StartSequence(walker, walker.WaitThenNote(0.1, 100));
    engine.Advance(7);
    StopSequence(h);
    engine.Advance(20);
    // 0.1 s is 6 frames, so the list holds frames 0 and 6; a routine still running would have
    // added 12, 18 and 24.
    EXPECT_EQ(walker.frames.size(), 2u);

    StartSequence(walker, walker.WaitThenNote(0.1, 100));
    Destroy(walker.Object());
    EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
    // Steps past the 6-frame wait, when a routine left behind would resume on a destroyed Walker.
    engine.Advance(10);
}

} // namespace
} // namespace gym
