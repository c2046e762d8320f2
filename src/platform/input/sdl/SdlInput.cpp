/*
 * Turns SDL mouse, touch and keyboard events into pointer reports and key axes on an InputSystem.
 * Handle keeps one pointer at a time: a press claims it for the mouse or for one finger, and moves
 * and releases from any other source are dropped until the claim ends. Key events update two sets
 * of held directions, which are merged into one pair of axes. A back request is only latched here,
 * until TakeBackRequest collects it.
 */
#include "platform/input/sdl/SdlInput.h"

namespace gym {

namespace {

bool* KeyFor(SDL_Scancode code, DirectionKeys& letters, DirectionKeys& arrows) {
    switch (code) {
    case SDL_SCANCODE_W: return &letters.up;
    case SDL_SCANCODE_A: return &letters.left;
    case SDL_SCANCODE_S: return &letters.down;
    case SDL_SCANCODE_D: return &letters.right;
    case SDL_SCANCODE_UP: return &arrows.up;
    case SDL_SCANCODE_LEFT: return &arrows.left;
    case SDL_SCANCODE_DOWN: return &arrows.down;
    case SDL_SCANCODE_RIGHT: return &arrows.right;
    default: return nullptr;
    }
}

} // namespace

bool SdlInput::Handle(const SDL_Event& e, InputSystem& input, Vec2 window) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // Returns true although nothing is reported: the event is still input, so the caller must
        // not handle it as something else.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_fingerDown)
            return true;
        m_mouseDown = true;
        input.PointerDown(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) return true;
        input.PointerMove(Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return true;
    case SDL_MOUSEBUTTONUP:
        // A release whose press was ignored, say because a finger held the pointer, must not end
        // that finger's press.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseDown)
            return true;
        m_mouseDown = false;
        input.PointerUp(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        return true;
    case SDL_FINGERDOWN:
        if (m_fingerDown || m_mouseDown) return true;
        m_fingerDown = true;
        m_finger     = e.tfinger.fingerId;
        // Touch positions are fractions of the window: (0.5, 0.25) in an 800 by 600 window is
        // (400, 150).
        input.PointerDown(Vec2(e.tfinger.x, e.tfinger.y) * window);
        return true;
    case SDL_FINGERMOTION:
        if (m_fingerDown && e.tfinger.fingerId == m_finger)
            input.PointerMove(Vec2(e.tfinger.x, e.tfinger.y) * window);
        return true;
    case SDL_FINGERUP:
        if (!m_fingerDown || e.tfinger.fingerId != m_finger) return true;
        m_fingerDown = false;
        input.PointerUp(Vec2(e.tfinger.x, e.tfinger.y) * window);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // Key repeats are left out, so holding Escape asks once.
        if (down && !e.key.repeat &&
            (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)) {
            m_back = true;
        }
        if (bool* key = KeyFor(e.key.keysym.scancode, m_letters, m_arrows)) {
            *key = down;
            KeysChanged(input);
        }
        return true;
    }
    default: return false;
    }
}

// With W and the up arrow both held, letting go of one keeps up set through the other; a single
// shared set would lose it.
void SdlInput::KeysChanged(InputSystem& input) {
    const DirectionKeys keys{m_letters.left || m_arrows.left, m_letters.right || m_arrows.right,
                             m_letters.up || m_arrows.up, m_letters.down || m_arrows.down};
    input.SetKeyAxes(AxesFromKeys(keys));
}

void SdlInput::ReleaseAll(InputSystem& input) {
    // Must run before the flags are cleared, as they tell whether a press is still open.
    if (m_mouseDown || m_fingerDown) input.PointerUp();
    m_mouseDown = m_fingerDown = false;
    m_letters = m_arrows = DirectionKeys{};
    KeysChanged(input);
}

bool SdlInput::TakeBackRequest() {
    const bool back = m_back;
    m_back          = false;
    return back;
}

} // namespace gym
