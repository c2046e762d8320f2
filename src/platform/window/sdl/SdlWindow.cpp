#include "platform/window/sdl/SdlWindow.h"

#include <string_view>

#include "platform/log/Log.h"

// The system's GL driver keeps allocations of its own until the process ends and is unloaded
// before the leak checker runs, so what the checker reports then has no names to tell the
// driver's from ours. A process that opened a GL window skips the leak check; the game code
// itself is leak-checked by the headless tests and runs, which never load the driver.
namespace {
bool g_glDriverLoaded = false;
}
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return g_glDriverLoaded ? 1 : 0; }

namespace gym {

namespace {

struct ContextKind {
    bool es;
    int  samples;
};

void Ask(const ContextKind& kind) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        kind.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, kind.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, kind.samples);
}

// A software rasterizer (llvmpipe) pays for every sample: it draws without multisampling.
// Asks the current context.
bool IsSoftwareRenderer() {
    using GetString        = const unsigned char* (*)(unsigned int);
    auto              get  = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto*       r    = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
    const std::string name = r ? reinterpret_cast<const char*>(r) : "";
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
}

} // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked  = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (options.needsDisplay && driver && std::string_view(driver) == "offscreen" && (!asked || !*asked)) {
        error = "no display (SDL found none and would draw into an invisible window)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    g_glDriverLoaded = true; // the window below loads the GL driver
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    Uint32                     flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const int width  = std::max(1, static_cast<int>(options.size.x));
    const int height = std::max(1, static_cast<int>(options.size.y));
    // One window and context of the kind asked for; false (nothing left open) when there is none.
    auto open = [&](const ContextKind& kind) {
        Ask(kind);
        w->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
        if (!w->m_window) return false;
        w->m_context = SDL_GL_CreateContext(w->m_window);
        if (w->m_context) {
            w->m_isEs    = kind.es;
            w->m_samples = kind.samples;
            return true;
        }
        SDL_DestroyWindow(w->m_window);
        w->m_window = nullptr;
        return false;
    };
    auto close = [&] {
        SDL_GL_DeleteContext(w->m_context);
        SDL_DestroyWindow(w->m_window);
        w->m_context = nullptr;
        w->m_window  = nullptr;
    };
    // GL ES 3.0, else desktop GL 3.3. The first try is without multisampling: a software
    // rasterizer keeps that window (making a second one costs it a fifth of the start-up);
    // a GPU gets a multisampled one in its place when it can.
    for (const bool es : {true, false}) {
        if (!open({es, 0})) continue;
        if (IsSoftwareRenderer()) break;
        close();
        if (open({es, 4}) || open({es, 0})) break;
    }
    if (!w->m_window) {
        error = std::string("no window with OpenGL ES 3.0 or GL 3.3 (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    w->Resized(nullptr);
    return w;
}

SdlWindow::~SdlWindow() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 SdlWindow::PixelSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
}

void SdlWindow::Resize(Vec2 size) {
    SDL_SetWindowSize(m_window, std::max(1, static_cast<int>(size.x)), std::max(1, static_cast<int>(size.y)));
    Resized(nullptr);
}

void SdlWindow::Present() { SDL_GL_SwapWindow(m_window); }

void* SdlWindow::GetProc(const char* name) { return SDL_GL_GetProcAddress(name); }

void SdlWindow::Resized(InputSystem* into) {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    m_size = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
    if (into) into->SetWindowSize(m_size);
}

void SdlWindow::Poll(InputSystem& into) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, into);
}

void SdlWindow::Handle(const SDL_Event& e, InputSystem& into) {
    if (m_input.Handle(e, into, m_size)) return;
    switch (e.type) {
    case SDL_QUIT: m_close = true; break;
    case SDL_APP_WILLENTERBACKGROUND: m_minimised = true; break;
    case SDL_APP_DIDENTERFOREGROUND: m_minimised = false; break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: m_focused = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_focused = false;
            m_input.ReleaseAll(into);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: // a browser tab in the background
            m_minimised = true;
            m_input.ReleaseAll(into);
            break;
        case SDL_WINDOWEVENT_SHOWN: m_minimised = false; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            m_minimised = false;
            Resized(&into);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: Resized(&into); break;
        case SDL_WINDOWEVENT_CLOSE: m_close = true; break;
        default: break;
        }
        break;
    default: break;
    }
}

} // namespace gym
