// The GL renderer's start-up on a hidden window: a healthy one leaves no GL error, and one that
// cannot finish (its render tables or its font broken) fails, saying which file and why.
#include <fstream>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/render/gl/GlRenderer.h"
#include "platform/window/sdl/SdlWindow.h"

namespace gym {
namespace {

namespace fs = std::filesystem;

TEST(GlRendererStartTest, AStartUpThatCannotFinishFailsSayingWhy) {
    std::string   error;
    WindowOptions options;
    options.size   = Vec2(64.0f, 64.0f);
    options.hidden = true;
    options.vsync  = false;
    const auto window = SdlWindow::Open(options, error);
    ASSERT_TRUE(window) << error;
    const fs::path assets = fs::path(GYM_SOURCE_DIR) / "assets";

    std::string pattern = (fs::temp_directory_path() / "gym-render-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path broken = pattern;
    fs::create_directories(broken / "render");
    fs::copy_file(assets / "render" / "icons.txt", broken / "render" / "icons.txt");
    std::ofstream(broken / "render" / "poses.txt") << "clip walk\n  legL 28 * sine\n";

    struct Case {
        const char* what;
        fs::path    font, assets;
        std::string message; ///< empty: starts
    } cases[] = {
        {"healthy", GYM_FONT_FILE, assets, ""},
        {"broken poses", GYM_FONT_FILE, broken, (broken / "render" / "poses.txt").string() + ":2: unknown wave \"sine\""},
        {"no render tables", GYM_FONT_FILE, broken / "nothing",
         "cannot read \"" + (broken / "nothing" / "render" / "icons.txt").string() + "\""},
        {"no font", broken / "none.ttf", assets, "cannot read the font \"" + (broken / "none.ttf").string() + "\""},
    };
    for (const Case& c : cases) {
        GlRenderer renderer(&SdlWindow::GetProc, window->IsEs());
        error.clear();
        const bool started = renderer.Init(c.font, c.assets, error);
        EXPECT_EQ(started, c.message.empty()) << c.what << ": " << error;
        if (!c.message.empty()) {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
    std::error_code ignored;
    fs::remove_all(broken, ignored);
}

} // namespace
} // namespace gym
