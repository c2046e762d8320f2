// SdlHaptics: the native vibration, through SDL's haptic devices (a phone's vibrator, a
// gamepad's rumble). Most desktops have none; then Open gives nothing and nothing vibrates.
#pragma once

#include <memory>

#include "platform/haptics/Haptics.h"

namespace gym {

// The first haptic device that can rumble, opened; none when SDL finds none.
std::unique_ptr<HapticsBackend> OpenSdlHaptics();

} // namespace gym
