/*
 * Checks where UI rectangles end up in window pixels, from anchors and canvas scale to labels that
 * follow 3D objects. Layout runs inside an engine step, so tests change the tree, step, then read
 * screen rectangles. Pixel y grows downwards, from 0 at the top of the window. A canvas turns its
 * units into pixels with one scale, and can keep its content inside the screen's safe area. World
 * labels take their place from the main camera.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/camera/Camera.h"

namespace gym {
namespace {

// Compares corners within a thousandth of a pixel, since scaling and camera projection leave
// rounding errors.
void ExpectRect(const PixelRect& r, Vec2 min, Vec2 max) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3f);
    EXPECT_NEAR(r.min.y, min.y, 1e-3f);
    EXPECT_NEAR(r.max.x, max.x, 1e-3f);
    EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

class UiLayoutTest : public ::testing::Test, public test::UiFixture {
protected:
    UiCanvas& canvas = AddCanvas("Canvas");
};

// One placement in canvas units with the pixel corners expected from it. The name serves both as
// the object's name and as the trace on failure.
struct AnchorCase {
    const char* what;
    Vec2        anchorMin, anchorMax, pivot, position, size;
    Vec2        min, max;
};

TEST_F(UiLayoutTest, AnchorsPivotAndSizePlaceARectInTheWindow) {
    // The size is added to the span between the anchors, and the pivot is the point of the
    // rectangle that the position places. Stretched with size -40, the width is 1080 - 40 = 1040,
    // centred from 20 to 1060. With anchors and pivot at the bottom right, position -10 puts the
    // right edge at 1070 and the left at 970. An inset of 2000 would make the width negative, so
    // it collapses to zero at 540.
    const AnchorCase cases[] = {
        {"stretched over the window", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1080, 1920}},
        {"stretched with a 20 inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -40},
         {20, 20},
         {1060, 1900}},
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {970, 1850}, {1070, 1900}},
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910}, {640, 1010}},
        {"bar along the bottom", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}, {0, 1720}, {1080, 1920}},
        {"pivot at its top-right",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {1, 0},
         {0, 0},
         {100, 100},
         {440, 960},
         {540, 1060}},
        {"inset larger than the parent",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-2000, 0},
         {540, 0},
         {540, 1920}},
    };
    for (const AnchorCase& c : cases) {
        UiRect& r = AddRect(canvas.Object(), c.what, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
        engine.Step();
        SCOPED_TRACE(c.what);
        ExpectRect(r.ScreenRect(), c.min, c.max);
        EXPECT_TRUE(r.Visible());
        Destroy(r.Object());
    }
}

TEST_F(UiLayoutTest, NestedRectsLayOutInsideTheirParents) {
    UiRect& panel = AddRect(canvas.Object(), "Panel", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 300});
    // Stretched with size -20, it keeps 10 units clear on each side of the panel: 380 x 280,
    // starting at 110, 110.
    UiRect& inner = AddRect(panel.Object(), "Inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    // A plain object between two rects passes its parent's rectangle on.
    SceneObject& group  = scene.CreateObject("Group", &inner.Object());
    UiRect&      corner = AddRect(group, "Corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    engine.Step();
    ExpectRect(panel.ScreenRect(), {100, 100}, {500, 400});
    ExpectRect(inner.ScreenRect(), {110, 110}, {490, 390});
    ExpectRect(corner.ScreenRect(), {440, 340}, {490, 390});

    // Only x changes, by 100, so the corner two rectangles further down moves from 440 to 540 with
    // y unchanged.
    panel.anchoredPosition = Vec3(200, 100, 0); // the whole branch follows
    engine.Step();
    ExpectRect(corner.ScreenRect(), {540, 340}, {590, 390});
}

TEST_F(UiLayoutTest, CanvasScalesItsUnitsToTheWindow) {
    UiRect& box    = AddBox(canvas.Object(), "Box", {100, 0}, {200, 100});
    UiRect& corner = AddRect(canvas.Object(), "Corner", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 100});
    engine.Step();
    ExpectRect(box.ScreenRect(), {540, 910}, {740, 1010});

    // The offset and the size shrink together: the box's centre is 270 + 50 = 320 and its half
    // width 50, giving 270 to 370.
    SetWindow({540, 960}); // half the reference size: half the pixels
    EXPECT_FLOAT_EQ(box.Scale(), 0.5f);
    ExpectRect(box.ScreenRect(), {270, 455}, {370, 505});
    ExpectRect(corner.ScreenRect(), {5, 5}, {55, 55});

    struct ScaleCase {
        Vec2  window;
        float match, scale;
    };
    // A match of 0 follows the width ratio and 1 the height ratio. Between them the blend is
    // geometric: for 1920 x 1080 the ratios are 1.778 and 0.5625, and half way gives the root of
    // their product, 1.0, where a plain average would give 1.17.
    const ScaleCase scales[] = {
        {{1080, 1920}, 0.5f, 1.0f},    {{2160, 3840}, 0.0f, 2.0f}, {{1920, 1080}, 0.0f, 1920.0f / 1080.0f},
        {{1920, 1080}, 1.0f, 0.5625f}, {{1920, 1080}, 0.5f, 1.0f}, {{720, 1920}, 0.0f, 720.0f / 1080.0f},
    };
    for (const ScaleCase& s : scales) {
        canvas.matchWidthOrHeight = s.match;
        EXPECT_NEAR(canvas.ScaleFor(s.window), s.scale, 1e-4f)
            << s.window.x << "x" << s.window.y << " match " << s.match;
    }
    // Fitting inside: the smaller ratio, whatever the match factor.
    canvas.fitInside = true;
    // The loop above leaves the match factor at 0, which alone would give 1.778 for the first
    // window. Fitting inside takes 0.5625 instead.
    for (const auto& [window, scale] : {std::pair{Vec2(1920, 1080), 0.5625f},
                                        {Vec2(1080, 2400), 1.0f},
                                        {Vec2(540, 1920), 0.5f},
                                        {Vec2(2160, 3840), 2.0f}}) {
        EXPECT_NEAR(canvas.ScaleFor(window), scale, 1e-4f)
            << window.x << "x" << window.y << " fitting inside";
    }
}

TEST_F(UiLayoutTest, SetScreenPositionPutsThePivotOnAPixelUnderAScaledParent) {
    UiRect& panel = AddRect(canvas.Object(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100});
    UiRect& coin  = AddRect(panel.Object(), "Coin", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-30, 30}, {40, 40});
    SetWindow({540, 960});
    const Vec2 target(123, 456);
    // The pixel has to be converted back through the canvas scale of 0.5 and the coin's anchor at
    // the panel's top right. The new position can be read before any layout pass.
    coin.SetScreenPosition(target);
    EXPECT_NEAR(coin.ScreenPosition().x, target.x, 1e-3f);
    EXPECT_NEAR(coin.ScreenPosition().y, target.y, 1e-3f);
    engine.Step();
    // The next pass must keep the position. At scale 0.5 the 40 unit coin is 20 pixels wide, 10 on
    // each side of its pivot.
    ExpectRect(coin.ScreenRect(), target - Vec2(10), target + Vec2(10));
}

TEST_F(UiLayoutTest, InactiveBranchesAreNotDrawnAndCanvasesDrawInSortOrder) {
    UiCanvas& front = AddCanvas("Front", 5);
    AddBox(front.Object(), "FrontBox", {0, 0}, {10, 10});
    UiRect& hidden = AddBox(canvas.Object(), "Hidden", {0, 0}, {10, 10});
    AddBox(hidden.Object(), "HiddenChild", {0, 0}, {10, 10});
    AddBox(canvas.Object(), "BackBox", {0, 0}, {10, 10});
    hidden.Object().SetActive(false);
    engine.Step();
    std::vector<std::string> order;
    for (const UiElement& e : ui.Elements()) order.push_back(e.object->Name());
    // Each canvas is listed ahead of its content. FrontBox was created before BackBox but comes
    // later because its canvas sorts higher, and HiddenChild is left out through its inactive
    // parent though it is active itself.
    EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "BackBox", "Front", "FrontBox"}));
    EXPECT_FALSE(hidden.Visible());
}

// A camera at the origin looking along +z, and a label over a 3D object.
class WorldLabelTest : public ::testing::Test, public test::UiFixture {
protected:
    // The customer stands 10 units in front of the camera, and the label's point is 2 units above
    // it. The text box is a child of the label, so it shows whether children move and hide with
    // it.
    WorldLabelTest() {
        SceneObject& eye = scene.CreateObject("Camera");
        camera           = &eye.Add<Camera>();
        customer.SetPosition({0, 0, 10});
        // The label is its own canvas, hanging on the customer.
        SceneObject& labelObject = scene.CreateObject("Label", &customer);
        labelObject.Add<UiCanvas>();
        rect          = &labelObject.Add<UiRect>();
        rect->size    = Vec3(200, 100, 0);
        rect->pivot   = Vec3(0.5f, 1.0f, 0.0f); // bottom centre sits on the point
        label         = &labelObject.Add<WorldLabel>();
        label->offset = Vec3(0, 2, 0);
        text          = &AddBox(labelObject, "Count", {0, 0}, {50, 50});
    }

    SceneObject& customer = scene.CreateObject("Customer");
    Camera*      camera   = nullptr;
    UiRect*      rect     = nullptr;
    WorldLabel*  label    = nullptr;
    UiRect*      text     = nullptr;
};

TEST_F(WorldLabelTest, FollowsItsObjectOnScreenAndHidesBehindTheCamera) {
    engine.Step();
    const Vec3 expected = camera->WorldToScreen({0, 2, 10});
    ASSERT_TRUE(label->IsShown());
    EXPECT_NEAR(label->ScreenPoint().x, 540.0f, 1e-3f);
    EXPECT_NEAR(label->ScreenPoint().y, expected.y, 1e-3f);
    EXPECT_LT(label->ScreenPoint().y, 960.0f); // above the centre: the offset lifts it
    // The pivot at the bottom centre puts the 200 x 100 label 100 pixels either side of x 540,
    // with its lower edge on the projected point.
    ExpectRect(rect->ScreenRect(), {440, expected.y - 100}, {640, expected.y});
    EXPECT_TRUE(text->Visible());

    customer.SetPosition({3, 0, 10});                   // walks to the right
    customer.SetRotation(FromEulerDegrees({0, 90, 0})); // turning does not turn the label
    engine.Step();
    EXPECT_GT(label->ScreenPoint().x, 540.0f);
    EXPECT_EQ(text->DrawTransform(), glm::mat3(1.0f));

    customer.SetPosition({0, 0, -10}); // behind the camera
    engine.Step();
    EXPECT_FALSE(label->IsShown());
    EXPECT_FALSE(rect->Visible());
    EXPECT_FALSE(text->Visible());
    // The label's canvas is the only one in this scene, so hiding it leaves nothing to draw.
    EXPECT_TRUE(ui.Elements().empty());
}

TEST_F(WorldLabelTest, HiddenWithoutAMainCameraAndFollowsAnExplicitTarget) {
    // The camera still exists and is enabled; losing the main flag is enough to hide the label.
    camera->isMain = false;
    engine.Step();
    EXPECT_FALSE(label->IsShown());

    camera->isMain     = true;
    SceneObject& other = scene.CreateObject("Machine");
    other.SetPosition({-4, -2, 10});
    label->target = Ref<SceneObject>(other);
    engine.Step();
    ASSERT_TRUE(label->IsShown());
    EXPECT_NEAR(label->ScreenPoint().y, 960.0f, 1e-3f); // -2 + the offset 2
    // The customer is still straight ahead at x 540, so a point to the left shows that the
    // explicit target has replaced the parent.
    EXPECT_LT(label->ScreenPoint().x, 540.0f);
}

// A label whose point nears the window's edge stays whole inside the window (inside the safe
// area when the screen keeps edges for itself); once the point leaves, the label follows it out
// from where it stood, without a jump.
TEST_F(WorldLabelTest, StaysInsideTheScreenAndItsSafeAreaUntilItsPointLeaves) {
    const auto atScreenX = [&](float x) {
        // The world x whose point (at the label's height) lands on window pixel x.
        const Ray ray = camera->ScreenToRay(Vec2(x, 960.0f));
        // Scales the ray to depth 10, where the customer walks. The label's extra height does not
        // alter x, because the camera looks straight along z.
        customer.SetPosition(Vec3(ray.direction.x / ray.direction.z * 10.0f, 0, 10));
        engine.Step();
        return rect->ScreenRect();
    };
    const PixelRect middle = atScreenX(540.0f);
    EXPECT_NEAR(middle.min.x, 440.0f, 0.05f);
    EXPECT_NEAR(middle.max.x, 640.0f, 0.05f);
    // Centred on 1040 the label would reach 1140, so it is moved 60 pixels left.
    EXPECT_NEAR(atScreenX(1040.0f).max.x, 1080.0f, 0.05f) << "pushed in at the right edge";
    EXPECT_NEAR(atScreenX(30.0f).min.x, 0.0f, 0.05f) << "and at the left one";
    // The label is shifted whole, not cut or narrowed, at the edge.
    EXPECT_NEAR(rect->ScreenRect().Size().x, 200.0f, 1e-3f);
    // The label stood against the edge at 1080 as its point left, so the 50 pixels the point is
    // beyond are added to that. Centred on the point, it would reach 1230.
    EXPECT_NEAR(atScreenX(1130.0f).max.x, 1080.0f + 50.0f, 0.1f) << "its point 50 beyond the edge";

    // The insets run left, top, right, bottom, so the label's limits become x 40 to 1020 and a top
    // of 90.
    input.SetSafeArea({40, 90, 60, 120});
    engine.Step();
    EXPECT_NEAR(atScreenX(1000.0f).max.x, 1020.0f, 0.05f);
    EXPECT_NEAR(atScreenX(50.0f).min.x, 40.0f, 0.05f);
    // The right limit is 1020 and the point is 20 past it, so the right edge follows to 1040.
    EXPECT_NEAR(atScreenX(1040.0f).max.x, 1040.0f, 0.05f) << "its point 20 beyond the safe area";
    // Its point just below the top inset, the label (above its point) is pushed down below it.
    customer.SetPosition({0, 0, 10});
    const Ray up  = camera->ScreenToRay(Vec2(540.0f, 150.0f));
    // Picks the offset whose point lands on pixel y 150 at depth 10. The label would then span 50
    // to 150, so it moves down 40 to start at the inset.
    label->offset = Vec3(0, up.direction.y / up.direction.z * 10.0f, 0);
    engine.Step();
    EXPECT_NEAR(rect->ScreenRect().min.y, 90.0f, 0.05f);
}

TEST_F(UiLayoutTest, ACanvasLaysOutInTheSafeAreaAndAShadeCoversTheWholeWindow) {
    SetWindow({1080, 2340});
    input.SetSafeArea({0, 130, 0, 90});
    UiCanvas& canvas           = AddCanvas("Hud");
    // Matching the reference to the window keeps the scale at 1, so the numbers below are plain
    // pixels.
    canvas.referenceResolution = Vec3(1080, 2340, 0);
    UiRect& money         = AddRect(canvas.Object(), "Money", {1, 0}, {1, 0}, {1, 0}, {-20, 20}, {300, 100});
    UiRect& shade         = AddRect(canvas.Object(), "Shade", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    shade.ignoresSafeArea = true;
    engine.Step();
    // The top inset of 130 plus the position's 20 gives 150, and the right edge is 1080 - 20 =
    // 1060.
    ExpectRect(money.ScreenRect(), {760, 150}, {1060, 250});
    ExpectRect(shade.ScreenRect(), {0, 0}, {1080, 2340});
    // Working the frame out directly from the object and window size must agree with the layout
    // pass.
    ExpectRect(UiLayout::FrameOf(money.Object(), {1080, 2340}).rect, {760, 150}, {1060, 250});

    // Without the safe area the canvas starts at the window's top again, so only the 20 remains.
    canvas.safeArea = false;
    engine.Step();
    ExpectRect(money.ScreenRect(), {760, 20}, {1060, 120});
}

} // namespace
} // namespace gym
