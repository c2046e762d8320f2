#include <gtest/gtest.h>

#include "UiFixture.h"

namespace gym {
namespace {

// The joystick's area is the lower half of the window; range 100 canvas units.
class JoystickTest : public ::testing::Test, public test::UiFixture {
protected:
    JoystickTest() {
        UiRect& area      = AddRect(canvas.Object(), "Area", {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        stick             = &area.Object().Add<Joystick>();
        base              = &AddBox(area.Object(), "Base", {0, 0}, {240, 240});
        knob              = &AddBox(base->Object(), "Knob", {0, 0}, {80, 80});
        stick->background = Ref<UiRect>(base);
        stick->handle     = Ref<UiRect>(knob);
        stick->handleRange = 100.0f;
        stick->deadZone    = 0.1f;
        engine.Step();
    }

    void Press(Vec2 at) {
        input.PointerDown(at);
        engine.Step();
    }
    void Drag(Vec2 to) {
        input.PointerMove(to);
        engine.Step();
    }
    void Release() {
        input.PointerUp();
        engine.Step();
    }

    UiCanvas&  canvas = AddCanvas("Canvas");
    Joystick*  stick  = nullptr;
    UiRect*    base   = nullptr;
    UiRect*    knob   = nullptr;
    const Vec2 finger{300, 1500};
};

TEST_F(JoystickTest, AppearsUnderTheFingerAndReadsTheDrag) {
    EXPECT_FALSE(base->Object().ActiveSelf()); // hidden until touched
    Press(finger);
    ASSERT_TRUE(stick->IsDragging());
    EXPECT_TRUE(base->Visible());
    EXPECT_EQ(base->ScreenRect().Center(), finger);
    EXPECT_EQ(stick->Value(), Vec2(0.0f));

    struct DragCase {
        Vec2 offset;
        Vec2 value;
    };
    const DragCase cases[] = {
        {{100, 0}, {1, 0}},   // full range to the right
        {{0, -100}, {0, 1}},  // up the screen is up
        {{-300, 0}, {-1, 0}}, // past the range: clamped
        {{5, 5}, {0, 0}},     // inside the dead zone
        {{55, 0}, {0.5f, 0}}, // half way beyond the dead zone
        {{60, 80}, {0.6f, -0.8f}},
    };
    for (const DragCase& c : cases) {
        Drag(finger + c.offset);
        EXPECT_NEAR(stick->Horizontal(), c.value.x, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(stick->Vertical(), c.value.y, 1e-4f) << c.offset.x << "," << c.offset.y;
    }
    Drag(finger + Vec2(300, 0));
    EXPECT_NEAR(knob->ScreenRect().Center().x, finger.x + 100.0f, 1e-3f); // the handle stays in range

    Release();
    EXPECT_FALSE(stick->IsDragging());
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
    EXPECT_FALSE(base->Visible());
}

TEST_F(JoystickTest, OnlyPressesInsideItsAreaAndOnTopStartADrag) {
    Press({300, 400}); // upper half
    EXPECT_FALSE(stick->IsDragging());
    Release();

    UiRect& pauseButton = AddBox(canvas.Object(), "Pause", {0, 540}, {200, 200}); // over the area
    Button& pause       = pauseButton.Object().Add<Button>();
    pause.target        = Ref<SceneObject>(stick->Object());
    pause.operation     = "Stop";
    Press({540, 1500});
    EXPECT_FALSE(stick->IsDragging());
    Release();

    SetWindow({540, 960}); // canvas scale 0.5: the range is 50 pixels
    Press({150, 750});
    Drag({200, 750});
    EXPECT_NEAR(stick->Horizontal(), 1.0f, 1e-4f);
}

TEST_F(JoystickTest, KeysAndTheScriptDriveItWithoutADrag) {
    input.SetKeyAxes({1, 1});
    engine.Step();
    EXPECT_NEAR(stick->Horizontal(), 0.7071f, 1e-3f); // diagonals are not faster
    EXPECT_NEAR(stick->Vertical(), 0.7071f, 1e-3f);
    EXPECT_FALSE(base->Visible());

    Input::ScriptJoystick(0.0f, -1.0f);               // the script wins over the keys
    EXPECT_NEAR(stick->Horizontal(), 0.7071f, 1e-3f); // from the next frame
    engine.Step();
    EXPECT_EQ(stick->Value(), Vec2(0, -1));
    engine.Advance(10);
    EXPECT_EQ(stick->Value(), Vec2(0, -1)); // until changed

    Press(finger); // a drag wins over both
    Drag(finger + Vec2(-100, 0));
    EXPECT_EQ(stick->Value(), Vec2(-1, 0));
    Release();
    EXPECT_EQ(stick->Value(), Vec2(0, -1));

    Input::ScriptJoystick(0.0f, 0.0f);
    stick->useKeyboard = false;
    engine.Step();
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
}

TEST_F(JoystickTest, StopZeroesItAndIgnoresInputStillHeld) {
    Press(finger);
    Drag(finger + Vec2(100, 0));
    stick->Stop();
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
    EXPECT_FALSE(base->Object().ActiveSelf());
    Drag(finger + Vec2(0, 100)); // the same finger, still down
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
    Release();

    Input::ScriptJoystick(1.0f, 0.0f);
    engine.Step();
    stick->Stop();
    engine.Advance(5);
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
    Input::ScriptJoystick(0.5f, 0.0f); // a new value counts again
    engine.Step();
    EXPECT_EQ(stick->Value(), Vec2(0.5f, 0.0f));

    // Hiding the joystick's view stops it too.
    stick->Object().SetActive(false);
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
    stick->Object().SetActive(true);
    engine.Step();
    EXPECT_EQ(stick->Value(), Vec2(0.0f));
}

} // namespace
} // namespace gym
