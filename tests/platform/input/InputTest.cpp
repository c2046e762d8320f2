/*
 * Steps an engine frame by frame and checks the input that each frame shows. Scripted taps, axes
 * and sticks, as well as raw pointer events, are queued between steps; the system applies them
 * when a frame begins, and Input then reads that frame's state. The last test runs without an
 * input system, where reads are neutral and scripts are refused.
 */
#include <gtest/gtest.h>

#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

// wentDown and wentUp tell what happened since the last frame, held is the state at its end;
// comparing the three together catches a stray edge.
struct Flags {
    bool        wentDown, held, wentUp;
    friend bool operator==(const Flags&, const Flags&) = default;
};

class InputTest : public ::testing::Test {
protected:
    InputTest() { engine.AddSystem(input); }

    Flags Step() {
        engine.Step();
        const PointerState& p = Input::Frame().pointer;
        return {p.wentDown, p.held, p.wentUp};
    }

    // Declared before the engine it is added to, so it is destroyed after it.
    InputSystem input;
    Engine      engine;
    Scene&      scene = engine.NewScene("Input");
};

TEST_F(InputTest, AScriptedTapGoesDownInOneFrameAndUpInTheNext) {
    Input::ScriptWindowSize({800, 600});
    Input::ScriptTap();
    EXPECT_EQ(Step(), (Flags{true, true, false}));
    EXPECT_EQ(Input::PointerPosition(), Vec2(400, 300)); // the middle of the window
    EXPECT_EQ(Input::WindowSize(), Vec2(800, 600));
    EXPECT_EQ(Step(), (Flags{false, false, true}));
    EXPECT_EQ(Step(), (Flags{false, false, false}));

    Input::ScriptTap(Vec2(10, 20));
    Input::ScriptTap(Vec2(30, 40)); // the second goes down as the first comes up
    EXPECT_EQ(Step(), (Flags{true, true, false}));
    // The first tap's release and the second's press share this frame. held is true because the
    // press comes last.
    EXPECT_EQ(Step(), (Flags{true, true, true}));
    EXPECT_EQ(Input::PointerPosition(), Vec2(30, 40));
    EXPECT_EQ(Step(), (Flags{false, false, true}));
}

TEST_F(InputTest, EventsBetweenTwoFramesAreAllSeen) {
    input.PointerDown({10, 20});
    input.PointerUp({12, 22}); // a tap quicker than a frame
    // Both edges are kept though the pointer is already up, so held is false; the position is that
    // of the release.
    EXPECT_EQ(Step(), (Flags{true, false, true}));
    EXPECT_EQ(Input::PointerPosition(), Vec2(12, 22));

    input.PointerDown({5, 5});
    input.PointerMove({50, 60});
    EXPECT_EQ(Step(), (Flags{true, true, false}));
    EXPECT_EQ(Input::PointerPosition(), Vec2(50, 60));
    EXPECT_EQ(Step(), (Flags{false, true, false})); // held, nothing new

    // Another BeginFrame without an engine step must not drop the held pointer.
    input.BeginFrame(); // applying twice in one frame changes nothing
    EXPECT_TRUE(Input::PointerHeld());
}

TEST_F(InputTest, DirectionKeysMakeAxesAndScriptedValuesAreClamped) {
    const struct {
        DirectionKeys keys;
        Vec2          axes;
    } cases[] = {
        {{}, {0, 0}},
        {{.right = true}, {1, 0}},
        {{.left = true, .up = true}, {-1, 1}},
        {{.left = true, .right = true, .down = true}, {0, -1}},
    };
    // Opposite keys cancel out: left with right gives x = 0, and down alone gives y = -1.
    for (const auto& c : cases) EXPECT_EQ(AxesFromKeys(c.keys), c.axes);

    Input::ScriptKeyAxes({3, -0.5f});
    Input::ScriptJoystick(2.0f, -0.25f);
    EXPECT_FALSE(Input::Frame().scriptedStick.has_value()); // from the next frame
    Step();
    // Each component is clamped by itself: 3 becomes 1 while -0.5 stays.
    EXPECT_EQ(Input::KeyAxes(), Vec2(1, -0.5f));
    EXPECT_EQ(Input::Frame().scriptedStick, Vec2(1, -0.25f));
    // A centred stick means no scripted stick at all, so the optional is empty instead of holding
    // (0, 0).
    Input::ScriptJoystick(0.0f, 0.0f);
    Step();
    EXPECT_FALSE(Input::Frame().scriptedStick.has_value());
}

TEST(InputWithoutSystemTest, ReadsNeutralInputAndRefusesScripts) {
    Engine     engine;
    LogCapture log;
    // No system was added to this engine, so the tap is logged and dropped, not kept for later.
    Input::ScriptTap();
    EXPECT_TRUE(log.Contains("Input: no input system is installed; the scripted tap is ignored"));
    EXPECT_FALSE(Input::PointerWentDown());
    EXPECT_EQ(Input::WindowSize(), kDefaultWindowSize);
}

} // namespace
} // namespace gym
