// The windowed game under SDL's offscreen driver (a real GL context, no display): frames whose
// large regions have the expected colours and whose texts are drawn inside the window, a
// resize that keeps the UI inside, focus loss that stops game time, and a synthetic touch and
// mouse drag that move the runner, and the notice shown while progress cannot be saved.
#include <sstream>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/Driver.h"
#include "app/GameHost.h"
#include "app/Native.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/ObjectPath.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WorldLabel.h"
#include "platform/window/sdl/SdlWindow.h"

namespace gym {
namespace {

// A frame read back from the renderer, four bytes to a pixel with the top row first, so window
// rectangles can index it directly.
struct Picture {
    std::vector<uint8_t> rgba;
    int                  width = 0, height = 0;

    // Averages the part of `r` that lies inside the picture; if nothing does, the result is black
    // instead of a division by zero.
    Vec3 Mean(const PixelRect& r) const {
        Vec3      sum(0.0f);
        int       n  = 0;
        // Clipping keeps the index below inside the buffer for rectangles that reach past an edge.
        // The right and bottom edges are exclusive.
        const int x0 = std::max(0, int(r.min.x)), x1 = std::min(width, int(r.max.x));
        const int y0 = std::max(0, int(r.min.y)), y1 = std::min(height, int(r.max.y));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                // In a picture 540 wide, pixel (10, 2) starts at byte (2 * 540 + 10) * 4 = 4360.
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                sum += Vec3(p[0], p[1], p[2]);
            }
        return n ? sum / float(n) : Vec3(0.0f);
    }
    // Pixels of `r` within `tolerance` (0..255 per channel, summed) of `colour`.
    int CountNear(const PixelRect& r, Vec3 colour, float tolerance) const {
        int       count = 0;
        const int x0 = std::max(0, int(r.min.x)), x1 = std::min(width, int(r.max.x));
        const int y0 = std::max(0, int(r.min.y)), y1 = std::min(height, int(r.max.y));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                const Vec3     d = glm::abs(Vec3(p[0], p[1], p[2]) - colour);
                // The three differences share one allowance: (245, 130, 30) against (255, 122, 26)
                // gives 10 + 8 + 4 = 22.
                if (d.x + d.y + d.z <= tolerance) ++count;
            }
        return count;
    }
};

class NativeGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings go to the test's own memory store before anything is loaded or opened, so a
        // run neither reads nor changes real progress.
        StoredSettings::Use(&store);
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        Options options;
        // Read here and not at construction, so a derived fixture can still change openSize in its
        // constructor.
        options.width  = int(openSize.x);
        options.height = int(openSize.y);
        ASSERT_TRUE(game.Open(options, true, error)) << error;
    }
    // The store dies with the fixture, so the global pointer to it must be dropped first.
    void TearDown() override { StoredSettings::Use(nullptr); }

    // A failed command prints the driver's whole output so far. The fatal assertion leaves this
    // helper, not the calling test, which goes on.
    void Run(std::string_view line) { ASSERT_TRUE(driver.Execute(line, 1)) << line << ": " << out.str(); }
    // Frames as the window runs them (events, pause, the game's frame), drawn only when asked:
    // llvmpipe takes its time.
    void Frames(int n, bool draw = false) {
        for (int i = 0; i < n; ++i) game.Frame(1.0 / 60.0, draw);
    }
    Picture Shot() {
        Picture p;
        // Draws the present state without running a game frame, so the picture matches the layout
        // that ScreenTexts reads afterwards.
        game.Draw(false);
        EXPECT_TRUE(game.Renderer().ReadPixels(p.rgba, p.width, p.height));
        return p;
    }
    // SDL copies the event into its queue, so callers may change and push the same variable again.
    // Anything but 1 means that it was filtered out or failed.
    void         Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    SceneObject& Runner() {
        SceneObject* runner = FindWithTag("Player");
        EXPECT_NE(runner, nullptr);
        return *runner;
    }
    // The laid-out texts of screen canvases (world labels follow their objects, even off screen).
    // Texts under an image drawn after them (the HUD under the shop's shade) are left out.
    std::vector<std::pair<const UiText*, PixelRect>> ScreenTexts() {
        std::vector<std::pair<const UiText*, PixelRect>> texts;
        const auto&                                      elements = host.Ui().Elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            const SceneObject* o = elements[i].object.Get();
            const UiText*      t = o ? o->Get<UiText>() : nullptr;
            // Skips elements whose object is gone, other kinds of element, empty texts and texts
            // more than half transparent.
            if (!t || t->text.empty() || t->color.w < 0.5f) continue;
            bool labelled = false;
            // The label may sit on any ancestor, so the whole chain of parents is searched.
            for (const SceneObject* a = o; a; a = a->Parent()) labelled = labelled || a->Get<WorldLabel>();
            bool covered = false;
            // Elements come in drawing order, so only later ones can lie on top.
            for (size_t k = i + 1; k < elements.size() && !covered; ++k) {
                const SceneObject* later = elements[k].object.Get();
                const UiImage*     image = later ? later->Get<UiImage>() : nullptr;
                // Only the text's centre is tested: an image over one edge does not count as
                // covering it, nor does one with an alpha of 0.3 or less.
                covered =
                    image && image->color.w > 0.3f && elements[k].rect.Contains(elements[i].rect.Center());
            }
            if (!labelled && !covered) texts.emplace_back(t, elements[i].rect);
        }
        return texts;
    }
    void ExpectTextsDrawnInside(const Picture& p) {
        const auto texts = ScreenTexts();
        // Without this, a screen that lost its texts would pass, as the loop would have nothing to
        // check.
        ASSERT_FALSE(texts.empty());
        for (const auto& [text, rect] : texts) {
            SCOPED_TRACE(text->text);
            EXPECT_GE(rect.min.x, -1.0f);
            EXPECT_GE(rect.min.y, -1.0f);
            EXPECT_LE(rect.max.x, float(p.width) + 1.0f);
            EXPECT_LE(rect.max.y, float(p.height) + 1.0f);
            // Text colours run from 0 to 1 and pixels from 0 to 255, hence the scaling. The
            // tolerance lets in blended pixels at the glyphs' edges.
            EXPECT_GT(p.CountNear(rect, Vec3(text->color) * 255.0f, 60.0f), 10)
                << "no glyph pixels in its place";
        }
    }

    Vec2                openSize{540, 960};
    MemorySettingsStore store;
    // The order of these members matters: the game and the driver are built from the host, and the
    // driver also from `out`, so both must be declared after what they use and are destroyed
    // before it.
    GameHost            host;
    NativeGame          game{host};
    std::ostringstream  out;
    Driver              driver{host.GetEngine(), out};
};

TEST_F(NativeGameTest, MainMenuShowsTheGroundsFloorAndItsTexts) {
    Run("boot");
    Frames(30);
    const Picture p = Shot();
    ASSERT_EQ(p.width, 540);
    ASSERT_EQ(p.height, 960);
    const Vec3 grounds = p.Mean({{0, 0}, {540, 40}});
    // Green must lead red and blue by 15 levels, which tells lawn from grey or white without
    // fixing its exact shade.
    EXPECT_GT(grounds.y, grounds.x + 15.0f) << "the top of the frame is the lawn round the hall";
    EXPECT_GT(grounds.y, grounds.z + 15.0f) << "the top of the frame is the lawn round the hall";
    const Vec3 floor = p.Mean({{180, 420}, {360, 560}});
    // The sum of three channels over 360 means an average brightness above 120.
    EXPECT_GT(floor.x + floor.y + floor.z, 3 * 120.0f) << "the middle is the light gym floor";
    ExpectTextsDrawnInside(p);
    EXPECT_LE(game.Renderer().Stats().worldDrawCalls, 30);
}

TEST_F(NativeGameTest, LevelInPlayDrawsItsModelsInFewBatches) {
    Run("boot");
    Run("tap");
    Run("frames 120");
    const Picture     p     = Shot();
    const RenderStats stats = game.Renderer().Stats();
    EXPECT_GT(stats.instances, 50u);
    // More than 50 instances in at most 30 draw calls can only be met by drawing several in one
    // call.
    EXPECT_LE(stats.worldDrawCalls, 30);
    // The runner stands in the middle of the view: its shirt colour is there.
    EXPECT_GT(p.CountNear({{200, 330}, {340, 560}}, Vec3(0xFF, 0x7A, 0x1A), 90.0f), 50);
    ExpectTextsDrawnInside(p);
}

TEST_F(NativeGameTest, OpenShopAndWinScreenShowTheirTexts) {
    Run("boot");
    Run("tap");
    Run("frames 10");
    // The win is raised in the same session after the shop, with no command to close it; texts
    // that end up under a later image are left out by ScreenTexts.
    for (const char* event : {"raise OnShowUpgradeView", "raise OnLevelSuccess"}) {
        SCOPED_TRACE(event);
        Run(event);
        Run("frames 150"); // the win screen shows two seconds after the win
        const size_t before = ScreenTexts().size();
        EXPECT_GT(before, 1u);
        ExpectTextsDrawnInside(Shot());
    }
}

// The offscreen surface does not grow past its first size: the window opens large.
class NativeResizeTest : public NativeGameTest {
protected:
    // Set in the constructor because SetUp reads it to open the window.
    NativeResizeTest() { openSize = Vec2(1280, 1280); }
};

TEST_F(NativeResizeTest, ResizeKeepsTheUiInsideInPortraitAndLandscape) {
    Run("boot");
    // Each size fits within the first 1280x1280, and the list changes between landscape, square
    // and portrait without a new start.
    for (Vec2 size : {Vec2(960, 540), Vec2(400, 400), Vec2(1280, 720), Vec2(540, 960)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        game.Window().Resize(size);
        // Gives the resize event and the new layout time to pass before the picture is taken.
        Frames(3);
        const Picture p = Shot();
        ASSERT_EQ(p.width, int(size.x));
        ASSERT_EQ(p.height, int(size.y));
        ExpectTextsDrawnInside(p);
    }
}

TEST_F(NativeGameTest, FocusLossStopsGameTimeUntilTheFocusReturns) {
    Run("boot");
    Frames(5);
    SDL_Event e{};
    e.type         = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    Frames(1); // the frame that sees the event still runs
    const double before = host.GetEngine().Clock().now;
    Frames(30);
    EXPECT_DOUBLE_EQ(host.GetEngine().Clock().now, before);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    Frames(30);
    // Thirty frames are half a second of game time; asking for 0.2 leaves room for frames that
    // pass before the focus event takes effect.
    EXPECT_GT(host.GetEngine().Clock().now, before + 0.2);
}

TEST_F(NativeGameTest, EscapePausesUnderTheOverlayAndResumeGoesOn) {
    Run("boot");
    Frames(5);
    SDL_Event e{};
    e.type                = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    Push(e);
    Frames(2);
    ASSERT_TRUE(game.IsPaused());
    const double paused = host.GetEngine().Clock().now;
    Frames(20);
    EXPECT_DOUBLE_EQ(host.GetEngine().Clock().now, paused);
    // A click on the first overlay button resumes.
    PauseOverlay overlay;
    // The layout follows from the window's size, so an overlay laid out here has its buttons where
    // the game's own has them.
    overlay.Layout(game.Window().Size());
    const Vec2 resume = overlay.buttons[0].Center();
    SDL_Event  click{};
    click.type          = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x      = int(resume.x);
    click.button.y      = int(resume.y);
    Push(click);
    click.type = SDL_MOUSEBUTTONUP;
    // Press and release are both queued before the next frame, so the click must work even when
    // they arrive together.
    Push(click);
    Frames(3);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_GT(host.GetEngine().Clock().now, paused);
}

// The pause overlay's shade covers the whole window, under a notch too, while its panel and
// buttons stay inside the safe area, upright and on the side.
TEST(PauseOverlayLayout, ItsButtonsStayInsideTheSafeArea) {
    struct Case {
        Vec2         window;
        ScreenInsets insets;
    };
    for (const Case& c : {Case{Vec2(1080, 2340), {0, 140, 0, 100}}, Case{Vec2(2340, 1080), {140, 0, 140, 60}},
                          Case{Vec2(540, 960), {0, 80, 0, 60}}, Case{Vec2(1280, 720), {}}}) {
        PauseOverlay overlay;
        overlay.Layout(c.window, c.insets);
        // What the insets leave over: a 1080x2340 window with 140 off the top and 100 off the
        // bottom keeps (0, 140) to (1080, 2240).
        const PixelRect safe{Vec2(c.insets.left, c.insets.top),
                             c.window - Vec2(c.insets.right, c.insets.bottom)};
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        ASSERT_FALSE(overlay.items.empty());
        EXPECT_EQ(overlay.items[0].rect, (PixelRect{Vec2(0.0f), c.window})) << "the shade covers the window";
        // Starts at 1 because item 0 is the shade, the one item meant to reach under a notch.
        for (size_t i = 1; i < overlay.items.size(); ++i) {
            const PixelRect& r = overlay.items[i].rect;
            EXPECT_TRUE(r.min.x >= safe.min.x && r.min.y >= safe.min.y && r.max.x <= safe.max.x &&
                        r.max.y <= safe.max.y)
                << overlay.items[i].text << " leaves the safe area";
        }
        for (const PixelRect& b : overlay.buttons) {
            EXPECT_TRUE(safe.Contains(b.min) && safe.Contains(b.max));
            // The shorter side counts, with half a pixel allowed for rounding: at 2 pixels per dp
            // a button needs at least 95.5.
            EXPECT_GE(std::min(b.Size().x, b.Size().y), 48.0f * PixelsPerDp(c.window) - 0.5f)
                << "a 48 dp target";
        }
    }
}

// The HUD's pause button, tapped with a finger, opens the same pause as Escape.
TEST_F(NativeGameTest, TheHudPauseButtonOpensThePause) {
    Run("boot");
    Run("tap");
    // Drawn frames, because the button's drawn position is asked for next.
    Frames(5, true);
    const SceneObject* pause = FindByPath(*host.GetEngine().CurrentScene(), "UI/InGameView/Pause");
    ASSERT_NE(pause, nullptr);
    // SDL gives finger positions as fractions of the window, so pixels are divided by its size: x
    // = 270 in a 540 wide window is 0.5.
    const Vec2 at = host.Ui().DrawnCentre(*pause) / game.Window().Size();
    SDL_Event  e{};
    e.type             = SDL_FINGERDOWN;
    e.tfinger.x        = at.x;
    e.tfinger.y        = at.y;
    e.tfinger.fingerId = 1;
    Push(e);
    e.type = SDL_FINGERUP;
    Frames(2, true);
    // No frame runs between this lift and the check, so the press alone must have opened the
    // pause. The lift reaches the game in the frames below, which must stay paused.
    Push(e);
    ASSERT_TRUE(game.IsPaused());
    const double paused = host.GetEngine().Clock().now;
    Frames(10);
    EXPECT_DOUBLE_EQ(host.GetEngine().Clock().now, paused);
}

// A store whose saves fail, as on a full disk: the values stay set in memory.
class UnsavableStore final : public SettingsStore {
public:
    std::optional<int32_t> Find(std::string_view key) const override { return m_values.Find(key); }
    void                   Set(std::string_view key, int32_t value) override { m_values.Set(key, value); }
    bool                   Save() override {
        // Set on the first failed save, so SaveProblem is empty until one has been tried.
        m_problem = "the disk is full";
        return false;
    }
    const std::string& SaveProblem() const override { return m_problem; }

private:
    MemorySettingsStore m_values;
    std::string         m_problem;
};

TEST_F(NativeGameTest, FailedSavesShowANoticeAtTheFootOfTheWindow) {
    Run("boot");
    Run("tap");
    Frames(10);
    const PixelRect foot{{40, 880}, {500, 960}};
    const Vec3      noticeText(255, 217, 102);
    // The scene may already hold pixels of this colour, so later counts are compared with this one
    // and not with zero.
    const int       before = Shot().CountNear(foot, noticeText, 60.0f);

    UnsavableStore failing;
    StoredSettings::Use(&failing);
    EXPECT_FALSE(StoredSettings::Save());
    // No game frame has run since the save failed, so the notice must be decided while drawing.
    const int during = Shot().CountNear(foot, noticeText, 60.0f);
    // `failing` is a local, so the global pointer must leave it before the test ends.
    StoredSettings::Use(&store);
    const int after = Shot().CountNear(foot, noticeText, 60.0f);

    // With 12 such pixels before, at least 53 are needed during the failure and at most 17 may
    // remain after it.
    EXPECT_GT(during, before + 40) << "the notice's letters are drawn while saving fails";
    EXPECT_LE(after, before + 5) << "the notice goes once saving works";
}

enum class Pointer { Touch, Mouse };

class NativeDragTest : public NativeGameTest, public ::testing::WithParamInterface<Pointer> {
protected:
    // Takes the mouse event's type for both pointers and turns it into the matching finger event
    // for touch, so one test body serves both.
    void Press(Pointer kind, Uint32 type, Vec2 at) {
        SDL_Event e{};
        e.type            = type;
        const Vec2 window = game.Window().Size();
        if (kind == Pointer::Touch) {
            e.type             = type == SDL_MOUSEBUTTONDOWN ? SDL_FINGERDOWN
                                 : type == SDL_MOUSEMOTION   ? SDL_FINGERMOTION
                                                             : SDL_FINGERUP;
            e.tfinger.touchId  = 1;
            // The id stays the same from press to release, which makes the events one finger's
            // drag.
            e.tfinger.fingerId = 7;
            // In a 540x960 window, (270, 760) becomes about (0.5, 0.79); the mouse branches keep
            // whole pixels.
            e.tfinger.x        = at.x / window.x;
            e.tfinger.y        = at.y / window.y;
        } else if (type == SDL_MOUSEMOTION) {
            e.motion.x = int(at.x);
            e.motion.y = int(at.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x      = int(at.x);
            e.button.y      = int(at.y);
        }
        Push(e);
    }
};

TEST_P(NativeDragTest, DragMovesTheRunnerAndLettingGoStopsIt) {
    Run("boot");
    Run("tap");
    Frames(10);
    const Vec3 start = Runner().Position();
    const Vec2 from(270, 760);
    Press(GetParam(), SDL_MOUSEBUTTONDOWN, from);
    Frames(2);
    for (int i = 1; i <= 6; ++i) {
        // Each offset is measured from the starting point, so y goes 740, 720 and so on to 640,
        // with a frame after each move.
        Press(GetParam(), SDL_MOUSEMOTION, from + Vec2(0, -20.0f * float(i)));
        Frames(1);
    }
    // The pointer is held still here: the runner must keep walking for as long as the drag is held
    // away from its start.
    Frames(40);
    const Vec3 moved = Runner().Position();
    EXPECT_GT(glm::length(moved - start), 1.0f) << "a drag upwards walks the runner";
    EXPECT_GT(moved.z, start.z) << "up on the screen is forward in the gym";
    // Released at the last point of the drag, so the release itself adds no movement.
    Press(GetParam(), SDL_MOUSEBUTTONUP, from + Vec2(0, -120));
    // A few frames for the release to take effect; from then on, 20 more may move the runner by
    // less than 0.05.
    Frames(3);
    const Vec3 released = Runner().Position();
    Frames(20);
    EXPECT_LT(glm::length(Runner().Position() - released), 0.05f) << "letting go stops the runner";
}

INSTANTIATE_TEST_SUITE_P(Pointers, NativeDragTest, ::testing::Values(Pointer::Touch, Pointer::Mouse),
                         [](const auto& p) { return p.param == Pointer::Touch ? "Touch" : "Mouse"; });

} // namespace
} // namespace gym
