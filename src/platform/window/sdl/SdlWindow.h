// SdlWindow: the game's window with its OpenGL context, made with SDL2. It asks for OpenGL ES
// 3.0 with multisampling, then without, then desktop GL 3.3 core; it follows the display's
// pixel density (high-DPI) and is the input source of its own events (SdlInput).
//
// Under SDL_VIDEODRIVER=offscreen it works without any display (EGL): screenshots and render
// tests use that.
#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "platform/input/InputSystem.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/window/Window.h"

namespace gym {

struct WindowOptions {
    Vec2 size{540.0f, 960.0f}; ///< UI pixels; portrait phone shape by default
    bool fullscreen = false;
    bool hidden     = false;
    bool vsync      = true;
    // A window someone is to see: refused when SDL, finding no display, fell back to its
    // offscreen driver on its own (unless SDL_VIDEODRIVER asked for the driver it chose).
    bool        needsDisplay = false;
    std::string title        = "Gym Rush";
};

class SdlWindow final : public Window, public InputSource {
public:
    // None with the reason in `error` (no display, no usable GL).
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&)            = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    Vec2 Size() const override { return m_size; }
    Vec2 PixelSize() const override;
    bool HasFocus() const override { return m_focused; }
    bool IsMinimised() const override { return m_minimised; }
    bool CloseRequested() const override { return m_close; }
    bool TakeBackRequest() override { return m_input.TakeBackRequest(); }
    void Present() override;

    // Pumps SDL's events: the window's own to its state, input to `into`.
    void Poll(InputSystem& into) override;
    // One event (tests feed synthetic ones this way too).
    void Handle(const SDL_Event& event, InputSystem& into);
    // Lets go of the pointer and keys held now (the game pauses under them).
    void ReleaseInput(InputSystem& into) { m_input.ReleaseAll(into); }

    // Asks for a new size (tests; the player resizes with the mouse).
    void Resize(Vec2 size);

    bool IsEs() const { return m_isEs; }
    int  Samples() const { return m_samples; }
    // The GL function loader for the renderer.
    static void* GetProc(const char* name);

private:
    SdlWindow() = default;
    void Resized(InputSystem* into);

    SDL_Window*   m_window  = nullptr;
    SDL_GLContext m_context = nullptr;
    SdlInput      m_input;
    Vec2          m_size{1.0f};
    bool          m_focused   = true;
    bool          m_minimised = false;
    bool          m_close     = false;
    bool          m_isEs      = true;
    int           m_samples   = 0;
};

} // namespace gym
