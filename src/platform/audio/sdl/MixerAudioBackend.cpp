/*
 * Plays clips through SDL_mixer once Open has succeeded; before that, and after Close, Play and
 * SetPaused do nothing. Open tries the machine's sound device and then the dummy driver. Play gets
 * the clip's decoded chunk from a cache filled on first use, picks a channel, sets its volume and
 * starts it. The cached chunks belong to this backend and are freed in Close, which the destructor
 * also calls.
 */
#include "platform/audio/sdl/MixerAudioBackend.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/AudioClip.h"
#include "platform/log/Log.h"

namespace gym {

namespace {

constexpr int kChunkFrames = 1024; // about 23 ms of latency at 44.1 kHz

bool OpenDevice(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(MixerAudioBackend::kSampleRate, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
        error = Mix_GetError();
        // Undoes the successful init, so that a second attempt starts the audio subsystem afresh
        // and can pick another driver. The error text is taken first, before the shutdown can
        // change it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool UsingDummyDriver() {
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    return driver && std::string_view(driver) == "dummy";
}

} // namespace

MixerAudioBackend::~MixerAudioBackend() { Close(); }

bool MixerAudioBackend::Open(std::string& error) {
    if (m_open) return true;
    std::string problem;
    if (!OpenDevice(problem)) {
        // If the dummy driver was already requested, a retry would only repeat the same failure.
        if (UsingDummyDriver()) {
            error = "audio: cannot open the dummy sound driver: " + problem;
            // SDL reads this variable when its audio subsystem starts, so it must be set before
            // the second OpenDevice. It stays set for the rest of the process.
            return false;
        }
        // No sound device here (a server, a container): play into SDL's dummy driver, which
        // consumes the mix in real time, so the program behaves the same, silently.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string dummyProblem;
        if (!OpenDevice(dummyProblem)) {
            error = "audio: no sound device (" + problem + ") and the dummy driver failed too (" +
                    dummyProblem + ")";
            return false;
        }
        Log::Info("audio: no sound device (" + problem + "); playing into the dummy driver");
    }
    Mix_AllocateChannels(kChannels);
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver           = driver ? driver : "";
    m_open             = true;
    return true;
}

void MixerAudioBackend::Close() {
    if (!m_open) return;
    // Order matters: channels stop before their chunks are freed, and chunks are freed while the
    // mixer is still open.
    Mix_HaltChannel(-1);
    for (auto& [serial, chunk] : m_chunks) Mix_FreeChunk(chunk);
    m_chunks.clear();
    m_undecodable.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_open = false;
}

// Caches by serial rather than by address, since a new clip could reuse the address of a destroyed
// one. Clips that failed are remembered too, so each is tried and logged once until Close.
Mix_Chunk* MixerAudioBackend::ChunkFor(const AudioClip& clip) {
    if (auto it = m_chunks.find(clip.Serial()); it != m_chunks.end()) return it->second;
    if (m_undecodable.contains(clip.Serial())) return nullptr;
    const std::span<const uint8_t> bytes = clip.FileBytes();
    // Reads straight from the clip's bytes without copying them; the load decodes them into a
    // chunk of its own, so the cache does not depend on the clip staying alive.
    SDL_RWops*                     rw    = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk*                     chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr; // the mixer closes `rw`
    if (!chunk) {
        Log::Error("audio: the mixer cannot use clip \"" + clip.Name() + "\": " + Mix_GetError());
        m_undecodable.insert(clip.Serial());
        return nullptr;
    }
    m_chunks.emplace(clip.Serial(), chunk);
    return chunk;
}

void MixerAudioBackend::Play(const AudioClip& clip, float volume, std::string_view) {
    if (!m_open) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    // Pick the channel first so that its volume is set before it starts to sound.
    int channel = Mix_GroupAvailable(-1);
    // With all 32 channels busy, the next play takes over the one that has been sounding longest.
    if (channel < 0) channel = Mix_GroupOldest(-1);
    if (channel < 0) return;
    const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    // Maps 0 to 1 onto the mixer's integer scale, whose maximum is 128: 0.5 becomes 64. It is set
    // on every play because a channel keeps the volume of its previous sound.
    Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(channel, chunk, 0) < 0) {
        Log::Error("audio: cannot play clip \"" + clip.Name() + "\": " + Mix_GetError());
    }
}

void MixerAudioBackend::SetPaused(bool paused) {
    if (!m_open) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

// The open check matters because the mixer must not be asked about channels while it is closed.
int MixerAudioBackend::PlayingCount() const { return m_open ? Mix_Playing(-1) : 0; }

} // namespace gym
