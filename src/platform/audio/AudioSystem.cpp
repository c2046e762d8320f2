/*
 * Keeps a backend in place at all times, so Backend() can dereference without a check, and carries
 * the paused state over from one backend to the next.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/NullAudioBackend.h"

namespace gym {

AudioSystem::AudioSystem() : m_backend(std::make_unique<NullAudioBackend>()) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) { SetBackend(std::move(backend)); }

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    m_backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    // A new backend has not seen earlier SetPaused calls, and SetPaused below forwards only
    // changes, so the current state is passed on here.
    m_backend->SetPaused(m_paused);
}

void AudioSystem::SetPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    m_backend->SetPaused(paused);
}

} // namespace gym
