/*
 * Lays out a small canvas, gathers it into quads with GatherUi and checks the vertices and runs
 * that result. The fixture owns the font, icon table, overlay and draw list, and its Gather runs
 * the layout before gathering, because the quads are placed from the laid-out rectangles. Four
 * vertices make a quad, and quads follow the order in which the elements were added, so tests
 * address them by index. The last test feeds the same data to the headless renderer and compares
 * its counts with the gathered list.
 */
#include <gtest/gtest.h>

#include "../ui/UiFixture.h"
#include "platform/render/Renderer.h"

namespace gym {
namespace {

// A font whose every glyph is 10 baked pixels wide with an advance of 16; a space draws nothing.
UiFont BoxFont() {
    // Glyphs are indexed by code point minus kFirst, and kLast is included, hence the + 1.
    std::vector<Glyph> glyphs(UiFont::kLast - UiFont::kFirst + 1);
    // The 0.1 is read back as uv[0] in the text test, which is how that test knows a quad came
    // from this font.
    for (Glyph& g : glyphs) g = {0.0f, -40.0f, 10.0f, 8.0f, 0.1f, 0.2f, 0.3f, 0.4f, 16.0f};
    // The space keeps its advance of 16 though it has no size, so it still parts the words while
    // adding no quad.
    glyphs[U' ' - UiFont::kFirst] = {0, 0, 0, 0, 0, 0, 0, 0, 16.0f};
    UiFont font;
    font.Set(std::move(glyphs), 48.0f);
    return font;
}

// Keeps everything a frame refers to alive as members, since FrameSource is handed the address of
// the ui and the gathered list is returned by reference.
class UiDrawListTest : public ::testing::Test, public test::UiFixture {
protected:
    UiDrawListTest() {
        std::string error;
        // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(icons.Parse("coin disc\nbubble bubble\n", "icons.txt", error)) << error;
        canvas = &AddCanvas("Hud").Object();
        SetWindow(window);
    }

    // Positions are offsets from the middle of the window: an image at {0, 0} lies under a pointer
    // at half the window size. Blue is full in the default colour, so a shade multiplied into it
    // can be read directly from that channel.
    UiImage& AddImage(std::string name, Vec2 at, Vec2 size, std::string icon = "") {
        UiImage& image = AddBox(*canvas, std::move(name), at, size).Object().Add<UiImage>();
        image.color    = Color(0.5f, 0.5f, 1.0f, 1.0f);
        image.icon     = std::move(icon);
        return image;
    }

    // Returns the fixture's one list, so a later call rewrites what earlier references see. Check
    // a result before gathering again, or copy what must be kept.
    const UiDrawList& Gather(PointerState pointer = {}) {
        ui.Layout();
        FrameSource frame;
        frame.ui            = &ui;
        frame.windowSize    = window;
        frame.pixelSize     = window;
        frame.input.pointer = pointer;
        frame.overlay       = overlay;
        GatherUi(frame, world, font, icons, list);
        return list;
    }

    // The first vertex stands for the whole quad: quad 3 begins at vertex 12.
    static Color ColorOf(const UiDrawList& l, size_t quad) {
        const float* c = l.vertices[quad * 4].color;
        return Color(c[0], c[1], c[2], c[3]);
    }
    static float KindOf(const UiDrawList& l, size_t quad) { return l.vertices[quad * 4].kind[0]; }

    const Vec2               window{1080.0f, 1920.0f};
    SceneObject*             canvas = nullptr;
    UiFont                   font   = BoxFont();
    IconTable                icons;
    DrawList                 world;
    std::vector<OverlayItem> overlay;
    UiDrawList               list;
};

TEST_F(UiDrawListTest, AButtonHeldUnderThePointerIsDrawnPressed) {
    UiImage&   image  = AddImage("Buy", {0, 0}, {300, 200});
    Button&    button = image.Object().Add<Button>();
    const Vec2 centre = window * 0.5f;
    struct Case {
        const char*  what;
        PointerState pointer;
        bool         interactable;
        float        shade;
    } cases[] = {
        {"held over it", {centre, true}, true, 0.78f},
        {"held elsewhere", {Vec2(5.0f), true}, true, 1.0f},
        {"over it, not held", {centre, false}, true, 1.0f},
        {"held over it, not interactable", {centre, true}, false, 1.0f},
    };
    for (const Case& c : cases) {
        // The same button serves all cases, so the flag is set each time; otherwise a case would
        // inherit it from the one before.
        button.interactable = c.interactable;
        const UiDrawList& l = Gather(c.pointer);
        ASSERT_EQ(l.QuadCount(), 1u) << c.what;
        // The blue channel is 1.0 before shading, so 0.78 here is the pressed shade itself.
        EXPECT_FLOAT_EQ(ColorOf(l, 0).z, c.shade) << c.what;
        // Pressing darkens the colour but must not make the button see-through.
        EXPECT_FLOAT_EQ(ColorOf(l, 0).w, 1.0f) << c.what;
    }
}

TEST_F(UiDrawListTest, IconsTakeTheShapesOfTheTableAndRunsFollowThePrograms) {
    AddImage("Panel", {0, -400}, {600, 300});
    AddImage("Coin", {0, 0}, {100, 100}, "coin");
    AddImage("Unknown", {0, 200}, {100, 100}, "no-such-icon");
    UiImage& timer      = AddImage("Timer", {0, 400}, {100, 100});
    timer.fillDirection = FillDirection::Radial;
    timer.fillAmount    = 0.5f;
    // Exactly the size of the window, which is the case that must lose its rounded corners below.
    AddImage("Shade", {0, 0}, window);
    const UiDrawList& l = Gather();
    ASSERT_EQ(l.QuadCount(), 5u);
    EXPECT_EQ(KindOf(l, 0), float(UiShape::Rectangle));
    EXPECT_EQ(KindOf(l, 1), float(UiShape::Disc));
    EXPECT_EQ(KindOf(l, 2), float(UiShape::Rectangle)); // an unknown name is a plain rectangle
    EXPECT_FLOAT_EQ(l.vertices[3 * 4].kind[1], 0.5f);   // the radial fill's amount
    // Rounded corners, but none on a rectangle that covers the window.
    EXPECT_GT(l.vertices[0].kind[3], 0.0f);
    EXPECT_EQ(l.vertices[4 * 4].kind[3], 0.0f);
    // The icon and the radial fill need the shapes program; each change of program is a run.
    ASSERT_EQ(l.runs.size(), 5u);
    const UiProgram expected[] = {UiProgram::Plain, UiProgram::Shapes, UiProgram::Plain, UiProgram::Shapes,
                                  UiProgram::Plain};
    for (size_t i = 0; i < l.runs.size(); ++i) {
        EXPECT_EQ(l.runs[i].program, expected[i]) << "run " << i;
        // Each quad takes six entries and each run here holds one quad, so run 3 starts at 18.
        EXPECT_EQ(l.runs[i].first, 6 * i);
        EXPECT_EQ(l.runs[i].count, 6u);
    }
}

TEST_F(UiDrawListTest, TextIsLaidOutIntoGlyphQuadsInsideItsRectangle) {
    UiRect& box         = AddBox(*canvas, "Label", {0, 0}, {400, 200});
    UiText& text        = box.Object().Add<UiText>();
    text.text           = "AB C\nD";
    text.color          = Color(1.0f, 0.9f, 0.2f, 1.0f);
    const UiDrawList& l = Gather();
    // One quad a visible character, none for the space or the line break.
    ASSERT_EQ(l.QuadCount(), 4u);
    ASSERT_EQ(l.runs.size(), 1u);
    EXPECT_EQ(l.runs[0].program, UiProgram::Plain);
    // The label was added last, so it is the last element. The rectangle is copied, and the text
    // changes below leave the box alone, so it stays valid for the later gathers.
    const PixelRect rect = ui.Elements().back().rect;
    for (size_t q = 0; q < 4; ++q) {
        EXPECT_EQ(KindOf(l, q), kGlyphKind);
        EXPECT_FLOAT_EQ(l.vertices[q * 4].uv[0], 0.1f); // the glyph's place in the atlas
        for (size_t v = 0; v < 4; ++v) {
            const float* p = l.vertices[q * 4 + v].pos;
            // The hundredth of a pixel allows for rounding when the text is scaled and centred.
            EXPECT_GE(p[0], rect.min.x - 0.01f);
            EXPECT_LE(p[0], rect.max.x + 0.01f);
        }
    }
    // The second line starts below the first, centred under it.
    EXPECT_GT(l.vertices[3 * 4].pos[1], l.vertices[0].pos[1]);

    // A text far too long for its rectangle shrinks to its width.
    text.text                = std::string(200, 'W');
    const UiDrawList& longer = Gather();
    ASSERT_EQ(longer.QuadCount(), 200u);
    EXPECT_GE(longer.vertices[0].pos[0], rect.min.x - 0.01f);
    EXPECT_LE(longer.vertices.back().pos[0], rect.max.x + 0.01f);

    // An outline is the text eight times in its colour, under the text.
    text.text                  = "A";
    text.outlineColor          = Color(0.0f, 0.0f, 0.0f, 1.0f);
    text.outlineWidth          = 3.0f;
    const UiDrawList& outlined = Gather();
    ASSERT_EQ(outlined.QuadCount(), 9u);
    // Quads 0 to 7 are the black copies and quad 8 is the text. Being last, it is drawn over them.
    for (size_t q = 0; q < 8; ++q) EXPECT_EQ(ColorOf(outlined, q).x, 0.0f) << q;
    EXPECT_EQ(ColorOf(outlined, 8), text.color);
}

TEST_F(UiDrawListTest, TheHeadlessRendererCountsTheSameQuadsAndRuns) {
    AddImage("Coin", {0, 0}, {100, 100}, "coin");
    AddBox(*canvas, "Label", {0, 300}, {400, 100}).Object().Add<UiText>().text = "HELLO";
    overlay.push_back(
        {{Vec2(10.0f), Vec2(300.0f, 80.0f)}, Color(0, 0, 0, 0.5f), "", "PAUSED", 24.0f, Color(1.0f)});
    // One quad for the coin, five for HELLO, one for the overlay's panel and six for PAUSED: 13.
    const UiDrawList& gathered = Gather();
    // The panel of the overlay, then its text, come last and in front.
    ASSERT_EQ(gathered.QuadCount(), 1u + 5u + 1u + 6u);
    EXPECT_EQ(gathered.vertices.back().pos[2], -1.0f);

    RenderTables tables;
    // The renderer must know the same icons as the fixture, or the coin would become a plain
    // rectangle and the runs would differ.
    tables.icons = icons;
    NullRenderer renderer(tables, &font);
    FrameSource  frame;
    frame.ui         = &ui;
    frame.windowSize = frame.pixelSize = window;
    frame.overlay                      = overlay;
    renderer.DrawFrame(frame);
    EXPECT_EQ(renderer.Stats().uiQuads, gathered.QuadCount());
    EXPECT_EQ(renderer.LastUi().vertices.size(), gathered.vertices.size());
    // Each run costs one draw call, so the count rises with changes of program and not with the
    // number of quads.
    EXPECT_EQ(renderer.Stats().drawCalls, static_cast<int>(gathered.runs.size()));
    EXPECT_EQ(renderer.Stats().worldDrawCalls, 0); // no camera: no world
}

} // namespace
} // namespace gym
