// AudioBackend: where one-shot sounds go. Natively a mixer on the sound device
// (platform/audio/sdl/), headless a counter (NullAudioBackend). Plays overlap freely: a new
// play never cuts off one that is still sounding.
#pragma once

#include <string_view>

namespace gym {

class AudioClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Plays the clip once at `volume` (0 silent, 1 full). `label` says what the sound is for
    // (the clip's name unless the caller gives a better one).
    virtual void Play(const AudioClip& clip, float volume, std::string_view label) = 0;

    // Holds every sound where it is (the game is paused) or lets them go on.
    virtual void SetPaused(bool /*paused*/) {}
};

} // namespace gym
