// World labels drawn by the GL renderer against the world's depth: a label whose point lies
// behind a wall is hidden by the wall, one in the open shows, and one hanging on the object it
// labels is not cut by that object. Screen UI stays in front of everything.
#include <gtest/gtest.h>

#include "../platform/ui/UiFixture.h"
#include "platform/camera/Camera.h"
#include "platform/render/Model.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/WorldLabel.h"
#include "platform/window/sdl/SdlWindow.h"

namespace gym {
namespace {

constexpr Vec2 kWindow{540.0f, 960.0f};
const Color    kWall(0.9f, 0.1f, 0.1f, 1.0f);
const Color    kLabel(0.1f, 0.2f, 0.95f, 1.0f);

// A camera at the origin looking along +z, the GL renderer on a hidden window.
class WorldLabelDepthTest : public ::testing::Test, public test::UiFixture {
protected:
    void SetUp() override {
        std::string   error;
        WindowOptions options;
        options.size   = kWindow;
        options.hidden = true;
        options.vsync  = false;
        window         = SdlWindow::Open(options, error);
        ASSERT_TRUE(window) << error;
        renderer = std::make_unique<GlRenderer>(&SdlWindow::GetProc, window->IsEs());
        ASSERT_TRUE(renderer->Init(GYM_FONT_FILE, std::filesystem::path(GYM_SOURCE_DIR) / "assets", error))
            << error;
        scene.CreateObject("Camera").Add<Camera>();
        input.SetWindowSize(kWindow);
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    // A lit box of the wall's colour, centred at `at`.
    void AddWall(const Vec3& at, const Vec3& size) {
        SceneObject& o = scene.CreateObject("Box");
        o.SetPosition(at);
        Model& m = o.Add<Model>();
        m.size   = size;
        m.color  = kWall;
    }
    // A 60x60 label of its own canvas over `at`, centred on the point.
    void AddLabel(const Vec3& at) {
        SceneObject& anchor = scene.CreateObject("Anchor");
        anchor.SetPosition(at);
        SceneObject& o = scene.CreateObject("Label", &anchor);
        o.Add<UiCanvas>();
        UiRect& rect = o.Add<UiRect>();
        rect.size    = Vec3(60, 60, 0);
        rect.pivot   = Vec3(0.5f, 0.5f, 0.0f);
        o.Add<WorldLabel>();
        o.Add<UiImage>().color = kLabel;
    }
    // The colour at the centre of where `at` shows, 0..255.
    Vec3 ColourAt(const Vec3& at) {
        engine.Step();
        FrameSource frame;
        frame.scene      = engine.CurrentScene();
        frame.ui         = &ui;
        frame.windowSize = frame.pixelSize = kWindow;
        renderer->DrawFrame(frame);
        std::vector<uint8_t> rgba;
        int                  w = 0, h = 0;
        EXPECT_TRUE(renderer->ReadPixels(rgba, w, h));
        const Vec3 screen = Camera::Main()->WorldToScreen(at, kWindow);
        const int  x = int(screen.x), y = int(screen.y);
        if (x < 0 || y < 0 || x >= w || y >= h) return Vec3(-1.0f);
        const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return Vec3(p[0], p[1], p[2]);
    }
    // The label's flat colour, or the lit wall's red.
    static bool IsLabel(const Vec3& got) {
        const Vec3 d = glm::abs(got - Vec3(kLabel) * 255.0f);
        return d.x + d.y + d.z < 30.0f;
    }
    static bool IsWall(const Vec3& got) { return got.x > 150.0f && got.z < 100.0f; }

    std::unique_ptr<SdlWindow>  window;
    std::unique_ptr<GlRenderer> renderer;
};

TEST_F(WorldLabelDepthTest, AWallInFrontHidesALabelAndTheOpenShowsIt) {
    const Vec3 behind(-1.5f, 0.0f, 12.0f), open(1.5f, 0.0f, 12.0f);
    AddLabel(behind);
    AddLabel(open);
    AddWall({-1.5f, 0.0f, 6.0f}, {1.5f, 1.5f, 0.3f}); // between the camera and the first
    const Vec3 hidden = ColourAt(behind);
    EXPECT_TRUE(IsWall(hidden)) << "the wall's colour, got " << hidden.x << " " << hidden.y << " "
                                << hidden.z;
    const Vec3 shown = ColourAt(open);
    EXPECT_TRUE(IsLabel(shown)) << "the label's colour, got " << shown.x << " " << shown.y << " " << shown.z;
}

TEST_F(WorldLabelDepthTest, ALabelInsideTheObjectItHangsOnStaysWhole) {
    const Vec3 point(0.0f, 0.0f, 10.0f);
    AddLabel(point);
    AddWall(point + Vec3(0, 0, -0.4f), {1.0f, 1.0f, 1.0f}); // its front face 0.9 m nearer
    const Vec3 got = ColourAt(point);
    EXPECT_TRUE(IsLabel(got)) << "the label's colour, got " << got.x << " " << got.y << " " << got.z;
}

TEST_F(WorldLabelDepthTest, ScreenUiLiesInFrontOfTheNearestWall) {
    AddWall({0.0f, 0.0f, 0.5f}, {4.0f, 4.0f, 0.1f}); // just past the near plane, over everything
    SceneObject& canvas                 = AddCanvas("Screen").Object();
    UiRect&      panel                  = AddBox(canvas, "Panel", {0, 0}, {100, 100});
    panel.Object().Add<UiImage>().color = kLabel;
    const Vec3 got                      = ColourAt({0.0f, 0.0f, 5.0f}); // the middle of the window
    EXPECT_TRUE(IsLabel(got)) << "the panel's colour, got " << got.x << " " << got.y << " " << got.z;
}

} // namespace
} // namespace gym
