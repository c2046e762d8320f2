/*
 * Checks that a progress bar keeps its value between 0 and 1 and passes it to the image that draws
 * its fill. SetValue updates the image at once, while a direct write to the field reaches it on
 * the next engine step. The image then cuts its rectangle according to amount and direction. A
 * last test checks that the UI component types are registered by name.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "UiFixture.h"

namespace gym {
namespace {

class ProgressBarTest : public ::testing::Test, public test::UiFixture {
protected:
    ProgressBarTest() {
        UiRect& frame = AddBox(canvas.Object(), "Loading", {0, 0}, {400, 40});
        bar           = &frame.Object().Add<ProgressBar>();
        fill          = &AddRect(frame.Object(), "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                    .Object()
                    .Add<UiImage>();
        // The bar drives whichever image is referenced here; being its child is not what links
        // them.
        bar->fill = Ref<UiImage>(fill);
    }

    UiCanvas&    canvas = AddCanvas("Canvas");
    ProgressBar* bar    = nullptr;
    UiImage*     fill   = nullptr;
};

TEST_F(ProgressBarTest, ValueIsClampedAndShownByTheFill) {
    // NaN fails every ordered comparison, so it can slip through a plain clamp; the bar must turn
    // it into 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float set, shown;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {1.0f, 1.0f}, {nan, 0.0f}};
    // No frame runs inside this loop: SetValue itself must update the fill.
    for (const auto& c : cases) {
        bar->SetValue(c.set);
        EXPECT_EQ(bar->Value(), c.shown) << c.set;
        EXPECT_EQ(fill->FillAmount(), c.shown) << c.set;
    }
    bar->value = 3.0f; // written directly: clamped when read, shown by the next frame
    EXPECT_EQ(bar->Value(), 1.0f);
    bar->value = 0.5f;
    engine.Step();
    EXPECT_EQ(fill->fillAmount, 0.5f);
}

TEST_F(ProgressBarTest, WithoutLayoutPassesTheFillStillFollowsTheValue) {
    ui.SetLayoutEveryFrame(false);
    bar->value = 0.75f; // written directly
    engine.Step();
    EXPECT_EQ(fill->fillAmount, 0.75f);
    canvas.SetEnabled(false); // out of every canvas: no pass would reach it
    bar->value = 0.5f;
    engine.Step();
    // With its canvas disabled, the fill keeps the last amount it was given.
    EXPECT_EQ(fill->fillAmount, 0.75f);
}

TEST_F(ProgressBarTest, FillDirectionsCutTheRectangle) {
    // The rectangle is 200 x 100, so a quarter is 50 pixels across or 25 down. Radial leaves the
    // rectangle whole.
    const PixelRect whole{{100, 200}, {300, 300}};
    fill->fillAmount = 0.25f;
    const struct {
        FillDirection direction;
        PixelRect     part;
    } cases[] = {
        {FillDirection::LeftToRight, {{100, 200}, {150, 300}}},
        {FillDirection::RightToLeft, {{250, 200}, {300, 300}}},
        {FillDirection::TopToBottom, {{100, 200}, {300, 225}}},
        {FillDirection::BottomToTop, {{100, 275}, {300, 300}}},
        {FillDirection::Radial, whole},
    };
    for (const auto& c : cases) {
        fill->fillDirection = c.direction;
        EXPECT_EQ(fill->FilledRect(whole), c.part) << kFillDirectionNames[static_cast<int>(c.direction)];
    }
    // An amount above 1 counts as full and does not stretch the rectangle past its edges.
    fill->fillAmount    = 7.0f;
    fill->fillDirection = FillDirection::LeftToRight;
    EXPECT_EQ(fill->FilledRect(whole), whole);
}

TEST(UiTypesTest, EveryUiComponentIsRegisteredForSceneData) {
    RegisterUiControlComponents();
    for (const char* name :
         {"UiCanvas", "UiRect", "UiText", "UiImage", "Button", "ProgressBar", "Joystick", "WorldLabel"}) {
        EXPECT_TRUE(ComponentTypes::Has(name)) << name;
    }
}

} // namespace
} // namespace gym
