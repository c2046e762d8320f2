// MixerAudioBackend: one-shot sounds through SDL2_mixer on the sound device. Every play takes
// a free mixing channel (the oldest one when all are busy), so cues overlap freely. Without a
// usable device it opens SDL's dummy driver instead, and says so once in the log.
//
//     auto mixer = std::make_unique<MixerAudioBackend>();
//     if (mixer->Open(error)) audio.SetBackend(std::move(mixer));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace gym {

class MixerAudioBackend final : public AudioBackend {
public:
    static constexpr int kChannels   = 32;
    static constexpr int kSampleRate = 44100;

    MixerAudioBackend() = default;
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&)            = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    // Opens the mixer; false with the reason when even the dummy driver cannot be opened.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return m_open; }
    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy", ...).
    const std::string& DriverName() const { return m_driver; }

    void Play(const AudioClip& clip, float volume, std::string_view label) override;
    void SetPaused(bool paused) override;

    // Channels sounding right now.
    int PlayingCount() const;

private:
    Mix_Chunk* ChunkFor(const AudioClip& clip);

    bool                                     m_open = false;
    std::string                              m_driver;
    std::unordered_map<uint64_t, Mix_Chunk*> m_chunks; // by clip serial
    std::unordered_set<uint64_t>             m_undecodable;
};

} // namespace gym
