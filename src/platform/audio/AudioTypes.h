// The audio subsystem's public face: clips, the source component, the service and the
// headless backend. The native mixer backend lives apart (platform/audio/sdl/) so that this
// much needs no SDL.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"

namespace gym {

// Makes AudioSource known to scene files.
void RegisterAudioComponents();

} // namespace gym
