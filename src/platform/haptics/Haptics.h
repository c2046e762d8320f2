// Haptics: a short vibration on devices that have one (a purchase, a win). Game code asks
// through Haptics::Vibrate; the frontend installs a backend: the SDL one natively (a haptic
// device when SDL finds one, else none), the browser's navigator.vibrate in the web build
// (web/WebHaptics.cpp, compiled only under Emscripten). Without a backend nothing vibrates.
// The switch follows the sound's: with the sound off, nothing vibrates either.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace gym {

class HapticsBackend {
public:
    virtual ~HapticsBackend()                              = default;
    virtual void             Vibrate(int32_t milliseconds) = 0;
    virtual std::string_view Name() const                  = 0;
};

namespace Haptics {

inline constexpr int32_t kShort = 30; ///< milliseconds of a purchase's buzz
inline constexpr int32_t kLong  = 90; ///< of a win

// The backend that vibrates; none: nothing does (the default natively and headless).
void            SetBackend(std::unique_ptr<HapticsBackend> backend);
HapticsBackend* Backend();
// On or off with the sound (SoundToggle sets both).
void SetEnabled(bool on);
bool Enabled();
// A vibration of `milliseconds` (held within 1..1000) when enabled.
void Vibrate(int32_t milliseconds);
// Vibrations asked for while enabled, with or without a backend, since the program began.
uint64_t Requests();

} // namespace Haptics

#ifdef __EMSCRIPTEN__
// navigator.vibrate where the browser has it; the web build's default backend.
std::unique_ptr<HapticsBackend> MakeWebHaptics();
#endif

} // namespace gym
