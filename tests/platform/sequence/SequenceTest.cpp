#include "platform/sequence/Sequence.h"

#include <ostream>

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/engine/Engine.h"
#include "platform/time/Time.h"

namespace gym {
namespace {

// Notes the frame of every step it reaches.
class Walker : public ComponentOf<Walker> {
public:
    static constexpr std::string_view kTypeName = "Walker";

    std::vector<uint64_t> frames;
    SequenceHandle        handle;

    Sequence WaitThenNote(double seconds, int times) {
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
    uint64_t resumeFrame; // started in frame 0 (before the first frame)
};
// How the case reads in test listings.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << "wait " << c.seconds; }

class WaitTiming : public Sequences, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTiming, ResumesOnTheFirstFrameAfterTheTimeHasPassed) {
    const WaitCase c = GetParam();
    StartSequence(walker, walker.WaitThenNote(c.seconds, 1));
    engine.Advance(40);
    ASSERT_EQ(walker.frames.size(), 2u);
    EXPECT_EQ(walker.frames[1], c.resumeFrame);
}

INSTANTIATE_TEST_SUITE_P(FixedClock, WaitTiming,
                         ::testing::Values(WaitCase{0.00001, 1}, WaitCase{0.0, 1}, WaitCase{0.2, 12},
                                           WaitCase{0.5, 30}));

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

TEST_F(Sequences, StoppingFromOutsideAndEndingWithTheComponent) {
    SequenceHandle h = StartSequence(walker, walker.WaitThenNote(0.1, 100));
    engine.Advance(7);
    StopSequence(h);
    engine.Advance(20);
    EXPECT_EQ(walker.frames.size(), 2u);

    StartSequence(walker, walker.WaitThenNote(0.1, 100));
    Destroy(walker.Object());
    EXPECT_EQ(engine.Sequences().RunningCount(), 0u);
    engine.Advance(10);
}

} // namespace
} // namespace gym
