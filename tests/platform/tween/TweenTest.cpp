/*
 * Runs tweens on a real engine and counts frames to see when they start, move, complete and stop.
 * Game time advances 1/60 s per frame, so each duration or delay maps to a frame number, such as
 * 0.5 s to 30 frames. A tween belongs to the object it is started on: killing that object's tweens
 * or destroying it ends them without their completion action.
 */
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/engine/Engine.h"
#include "platform/time/Time.h"

namespace gym {
namespace {

class TweenTest : public ::testing::Test, public test::EngineFixture {
protected:
    SceneObject& coin = scene.CreateObject("coin");
};

TEST_F(TweenTest, LinearValueAdvancesWithGameTimeAndCompletesOnce) {
    std::vector<float> values;
    int                completions = 0;
    Tweens::Value(coin, 0.0f, 1.0f, 0.5f, [&](float v) { values.push_back(v); }).OnComplete([&] {
        ++completions;
    });
    // A 0.5 s tween gains (1/60) / 0.5 = 1/30 per frame, so it stands at 0.5 after 15 frames.
    engine.Advance(15);
    ASSERT_EQ(values.size(), 15u);
    EXPECT_NEAR(values[0], 1.0f / 30.0f, 1e-5f);
    EXPECT_NEAR(values[14], 0.5f, 1e-5f);
    // 45 frames in all, 15 past the end: the last value is exactly 1 and completion does not
    // repeat.
    engine.Advance(30);
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, DurationsAndDelaysEndOnTheFrameOfTheirTimeAsWritten) {
    engine.Advance(216000); // an hour in: game time has not drifted
    // Zero stands for "not moved yet", which cannot clash with a real frame number here because
    // the count is already past 216000.
    uint64_t moved = 0, done = 0;
    Tweens::Move(coin, {6, 0, 0}, 0.3f)
        .SetDelay(0.2f)
        .OnUpdate([&](float) {
            if (moved == 0) moved = Time::Frame();
        })
        .OnComplete([&] { done = Time::Frame(); });
    engine.Advance(40);
    EXPECT_EQ(moved, 216012u) << "the delay of 0.2 s ends on the 12th frame";
    EXPECT_EQ(done, 216030u) << "0.2 + 0.3 s is 30 frames";
}

TEST_F(TweenTest, DelayHoldsTheTweenThenItMovesFromWhereTheObjectIs) {
    Tweens::Move(coin, {6, 0, 0}, 1.0f).SetDelay(0.5f);
    // The delay is 30 frames, so 29 stops one short and the new position is set in time. The 61
    // frames after it finish the delay and the 60 frames of movement.
    engine.Advance(29);
    EXPECT_EQ(coin.Position(), Vec3(0, 0, 0));
    coin.SetPosition({2, 0, 0}); // start value is taken when the delay ends
    engine.Advance(61);
    EXPECT_NEAR(coin.Position().x, 6.0f, 1e-4f);
}

TEST_F(TweenTest, AnUpdateActionMayKillItsOwnTweenAndStartOthers) {
    SceneObject& other = scene.CreateObject("other");
    int          calls = 0, completions = 0;
    // The object references are held in the closure itself, so the loop that reads otherRef after
    // KillAll relies on the running action outliving its tween.
    Tweens::Value(coin, 0.0f, 1.0f, 0.5f,
                  [&, coinRef = Ref<SceneObject>(coin), otherRef = Ref<SceneObject>(other)](float) {
                      ++calls;
                      Tweens::KillAll(*coinRef); // frees this tween's slot while its action runs
                      for (int i = 0; i < 100; ++i)
                          Tweens::Scale(*otherRef, Vec3(2.0f), 0.1f); // and grows the runner
                  })
        .OnComplete([&] { ++completions; });
    engine.Advance(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_NEAR(other.LocalScale().x, 2.0f, 1e-5f);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, KillAllSkipsCompletion) {
    int completions = 0;
    Tweens::MoveHeight(coin, 3.0f, 0.5f).OnComplete([&] { ++completions; });
    Tweens::Scale(coin, Vec3(2.0f), 0.5f).OnComplete([&] { ++completions; });
    engine.Advance(10);
    Tweens::KillAll(coin);
    engine.Advance(60);
    EXPECT_EQ(completions, 0);
    EXPECT_LT(coin.Position().y, 3.0f);
}

TEST_F(TweenTest, DestroyingTheOwnerEndsItsTweensQuietly) {
    int completions = 0;
    Tweens::Move(coin, {1, 1, 1}, 0.2f).OnComplete([&] { ++completions; });
    Destroy(coin);
    engine.Advance(30);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, PingPongWithoutEndGoesBackAndForth) {
    // Each leg takes 30 frames: up at 30, half way down at 45, back at the bottom at 60.
    Tweens::MoveHeight(coin, 1.0f, 0.5f).SetLoops(-1, LoopMode::PingPong);
    engine.Advance(30);
    EXPECT_NEAR(coin.Position().y, 1.0f, 1e-4f);
    engine.Advance(15);
    EXPECT_NEAR(coin.Position().y, 0.5f, 1e-4f);
    engine.Advance(15);
    EXPECT_NEAR(coin.Position().y, 0.0f, 1e-4f);
    // Ten more round trips, and the tween is still running.
    engine.Advance(600);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 1u);
}

TEST_F(TweenTest, RotationAndEasedCurvesReachTheirEnds) {
    // OutBack overshoots its end on the way, so the check comes after the 15 frames of the turn,
    // once it has settled on 90.
    Tweens::Rotate(coin, {0, 90, 0}, 0.25f).SetEase(Ease::OutBack);
    engine.Advance(20);
    EXPECT_NEAR(ToEulerDegrees(coin.Rotation()).y, 90.0f, 1e-2f);
    for (Ease e : {Ease::InQuad, Ease::OutQuad, Ease::InOutCubic, Ease::OutBounce, Ease::InOutSine}) {
        EXPECT_NEAR(ApplyEase(e, 0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(ApplyEase(e, 1.0f), 1.0f, 1e-5f);
    }
}

} // namespace
} // namespace gym
