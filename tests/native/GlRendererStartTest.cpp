// The GL renderer's start-up: on a hidden window a healthy one leaves no GL error, and one that
// cannot finish (its render tables or its font broken) fails, saying which file and why; on a
// stand-in GL whose calls do nothing, an error GL reports in any step fails the start-up and
// names the step.
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/render/gl/GlRenderer.h"
#include "platform/window/sdl/SdlWindow.h"

namespace gym {
namespace {

namespace fs = std::filesystem;

// Starts a new renderer four times on one window's context, first with good inputs and then with
// one input broken or absent at a time. The expected message is searched for inside the error, so
// text around it may change freely.
TEST(GlRendererStartTest, AStartUpThatCannotFinishFailsSayingWhy) {
    std::string   error;
    WindowOptions options;
    options.size      = Vec2(64.0f, 64.0f);
    options.hidden    = true;
    options.vsync     = false;
    const auto window = SdlWindow::Open(options, error);
    ASSERT_TRUE(window) << error;
    const fs::path assets = fs::path(GYM_SOURCE_DIR) / "assets";

    std::string pattern = (fs::temp_directory_path() / "gym-render-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer; afterwards `pattern` holds the
    // name of the directory made.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path broken = pattern;
    fs::create_directories(broken / "render");
    // A good icon table is copied in so that poses.txt is the one thing wrong in this directory.
    fs::copy_file(assets / "render" / "icons.txt", broken / "render" / "icons.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before Init
    // reads it. The bad word stands on the second line, which gives the ":2:" in the expected
    // message.
    std::ofstream(broken / "render" / "poses.txt") << "clip walk\n  legL 28 * sine\n";

    struct Case {
        const char* what;
        fs::path    font, assets;
        std::string message; ///< empty: starts
    } cases[] = {
        {"healthy", GYM_FONT_FILE, assets, ""},
        {"broken poses", GYM_FONT_FILE, broken,
         (broken / "render" / "poses.txt").string() + ":2: unknown wave \"sine\""},
        {"no render tables", GYM_FONT_FILE, broken / "nothing",
         "cannot read \"" + (broken / "nothing" / "render" / "icons.txt").string() + "\""},
        {"no font", broken / "none.ttf", assets,
         "cannot read the font \"" + (broken / "none.ttf").string() + "\""},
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
    // The error_code overload does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(broken, ignored);
}

// A stand-in GL: every function does nothing and returns zero, but reports success where the
// renderer asks (compile and link status, a complete framebuffer), and raises
// GL_INVALID_OPERATION when the function named `failingCall` is called.
namespace stand_in {

std::string failingCall;
// Holds one error until glGetError reads it, as the real call does.
GLenum      pending    = GL_NO_ERROR;
// Makes the functions that return GLint answer -1, which is how glGetUniformLocation says that a
// name is not found.
bool        noUniforms = false;

// A GL entry point is a bare function pointer with no room for its own name. The Id gives each
// function a separate type, and so a separate static `name`, even where two share a signature.
template <int Id, typename F>
struct Stub;
template <int Id, typename R, typename... A>
struct Stub<Id, R (*)(A...)> {
    // Make sets it before handing out the address; Call compares against it and needs it set.
    inline static const char* name = nullptr;
    static R                  Call(A... args) {
                         if (failingCall == name) pending = GL_INVALID_OPERATION;
        if (!std::strcmp(name, "glGetShaderiv") || !std::strcmp(name, "glGetProgramiv")) {
                             (
                [](auto arg) {
                    // The fold visits each argument and writes through the GLint* alone. The test
                    // must be `if constexpr`, since `*arg` would not compile for the integer
                    // arguments.
                    if constexpr (std::is_same_v<decltype(arg), GLint*>) *arg = 1;
                }(args),
                ...);
        }
                         // GLenum and GLuint are the same type, so this branch is also compiled
                         // for functions that return object names; the comparisons at run time
                         // pick out the two that matter.
                         if constexpr (std::is_same_v<R, GLenum>) {
                             if (!std::strcmp(name, "glCheckFramebufferStatus")) return GL_FRAMEBUFFER_COMPLETE;
            // Reading clears the error, so a caller that loops until GL_NO_ERROR ends after one
            // round.
            if (!std::strcmp(name, "glGetError")) return std::exchange(pending, GLenum(GL_NO_ERROR));
        }
                         if constexpr (std::is_same_v<R, GLint>) {
                             if (noUniforms) return -1;
        }
                         if constexpr (!std::is_void_v<R>) return R{};
    }
};

template <int Id, typename F>
void* Make(const char* name) {
    Stub<Id, F>::name = name;
    return reinterpret_cast<void*>(&Stub<Id, F>::Call);
}

struct Entry {
    const char* name;
    void*       proc;
};

// __COUNTER__ grows with each expansion, which keeps the Ids apart. An `fn` of ClearColor becomes
// the name "glClearColor".
#define GYM_STAND_IN(type, fn) {"gl" #fn, Make<__COUNTER__, type>("gl" #fn)},
const Entry kEntries[] = {GYM_GL_FUNCTIONS(GYM_STAND_IN)};
#undef GYM_STAND_IN

// Stands where a window's GetProc would; a name outside the table gives null.
void* Proc(const char* name) {
    for (const Entry& e : kEntries)
        if (!std::strcmp(e.name, name)) return e.proc;
    return nullptr;
}

} // namespace stand_in

// Each failing call is one that its step uses, so the message shows that errors are checked step
// by step and not just at the end. The last case raises no GL error but hides the uniforms.
TEST(GlRendererStartTest, AGlErrorInAnyStepFailsTheStartUpNamingTheStep) {
    const fs::path assets = fs::path(GYM_SOURCE_DIR) / "assets";
    struct Case {
        const char* failingCall;
        bool        noUniforms;
        std::string message; ///< empty: starts
    } cases[] = {
        {"", false, ""},
        {"glGetString", false, "GL_INVALID_OPERATION (0x0502) while opening the GL context"},
        {"glCompileShader", false, "GL_INVALID_OPERATION (0x0502) while building the shader programs"},
        {"glBufferData", false, "GL_INVALID_OPERATION (0x0502) while uploading the shape meshes"},
        {"glFramebufferTexture2D", false, "GL_INVALID_OPERATION (0x0502) while making the shadow map"},
        {"glPixelStorei", false, "GL_INVALID_OPERATION (0x0502) while uploading the glyph atlas"},
        {"", true, "the world shader program has no uniform uViewProj"},
    };
    for (const Case& c : cases) {
        stand_in::failingCall = c.failingCall;
        stand_in::noUniforms  = c.noUniforms;
        stand_in::pending     = GL_NO_ERROR;
        GlRenderer  renderer(&stand_in::Proc, true);
        std::string error;
        const bool  started = renderer.Init(GYM_FONT_FILE, assets, error);
        EXPECT_EQ(started, c.message.empty()) << c.failingCall << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.failingCall << ": " << error;
    }
    stand_in::failingCall.clear();
    stand_in::noUniforms = false;
}

} // namespace
} // namespace gym
