// Window: where the game is shown and what the system says about it. The windowed game uses an
// SDL window (platform/window/sdl/), which is also the input source of its events; headless a
// HeadlessWindow of a fixed size that always has the focus.
//
// Sizes: Size() is in the UI's pixels (pointer positions, layout); PixelSize() is the drawing
// surface, larger on high-DPI screens.
#pragma once

#include "platform/math/Math.h"

namespace gym {

class Window {
public:
    virtual ~Window()                = default;
    virtual Vec2 Size() const        = 0;
    virtual Vec2 PixelSize() const   = 0;
    virtual bool HasFocus() const    = 0;
    virtual bool IsMinimised() const = 0;
    // The close button was pressed (or the system asked the program to end).
    virtual bool CloseRequested() const = 0;
    // Escape or a phone's back button was pressed since the last call.
    virtual bool TakeBackRequest() = 0;
    // Shows the frame just drawn.
    virtual void Present() = 0;

    // The game pauses while the window is in the background.
    bool InBackground() const { return !HasFocus() || IsMinimised(); }
};

class HeadlessWindow final : public Window {
public:
    explicit HeadlessWindow(Vec2 size) : m_size(size) {}
    Vec2 Size() const override { return m_size; }
    Vec2 PixelSize() const override { return m_size; }
    bool HasFocus() const override { return true; }
    bool IsMinimised() const override { return false; }
    bool CloseRequested() const override { return false; }
    bool TakeBackRequest() override { return false; }
    void Present() override {}

private:
    Vec2 m_size;
};

} // namespace gym
