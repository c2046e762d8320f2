// SdlInput: SDL's input events as the game's input. The primary pointer is the left mouse
// button or the first finger down (touch events are taken as touches; the mouse events SDL
// makes up from touches are ignored, so a finger never counts twice). WASD and the arrow keys
// are the direction keys. Escape and a phone's back button ask for the pause overlay.
#pragma once

#include <SDL.h>

#include "platform/input/InputSystem.h"

namespace gym {

class SdlInput {
public:
    // Takes one event; `window` is the window's size in UI pixels (touches come normalized).
    // True when the event was input (consumed).
    bool Handle(const SDL_Event& event, InputSystem& input, Vec2 window);
    // Lets go of everything held (the window lost the focus).
    void ReleaseAll(InputSystem& input);
    // Escape or back was pressed since the last call.
    bool TakeBackRequest();

private:
    void KeysChanged(InputSystem& input);

    bool          m_mouseDown  = false;
    bool          m_fingerDown = false;
    SDL_FingerID  m_finger     = 0;
    DirectionKeys m_letters;
    DirectionKeys m_arrows;
    bool          m_back = false;
};

} // namespace gym
