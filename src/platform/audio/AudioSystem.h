// AudioSystem: the platform's sound service. It owns the library of clips that components
// name and the backend that plays them (a NullAudioBackend until another is given).
//
//     AudioSystem audio;                                   // headless: counts plays
//     audio.Library().LoadFolder("assets/audio", error);
//     audio.SetBackend(std::move(mixer));                  // natively
//     engine.AddSystem(audio);
#pragma once

#include <memory>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/engine/Engine.h"

namespace gym {

class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&)            = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioLibrary&       Library() { return m_library; }
    const AudioLibrary& Library() const { return m_library; }
    AudioBackend&       Backend() { return *m_backend; }
    // None puts a NullAudioBackend back.
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    // Sound off: no play reaches the backend. Paused: what sounds is held.
    void SetMuted(bool muted) { m_muted = muted; }
    bool IsMuted() const { return m_muted; }
    void SetPaused(bool paused);

private:
    AudioLibrary                  m_library;
    std::unique_ptr<AudioBackend> m_backend;
    bool                          m_muted  = false;
    bool                          m_paused = false;
};

} // namespace gym
