/*
 * Resolves a play request to a clip and a loudness and passes it to the backend of the scene's
 * AudioSystem. The overloads without a label use the clip's name and forward to the labelled ones,
 * which check that the source is active, find the system, and honour mute last. Failures are
 * logged through FirstReport, so a cue fired every frame does not flood the log.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"

namespace gym {

namespace {

float Loudness(float sourceVolume, float scale) {
    const float v = sourceVolume * scale;
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

} // namespace

std::string AudioSource::Where() const { return "AudioSource on " + Quote(Object().Path()); }

// Remembers each key until OnCreate clears the list. The "clip " prefix keeps a missing clip named
// "system" apart from the key for a missing audio system.
bool AudioSource::FirstReport(std::string key) {
    if (std::find(m_reported.begin(), m_reported.end(), key) != m_reported.end()) return false;
    m_reported.push_back(std::move(key));
    return true;
}

// Null means either that no audio system was found or that its library lacks the name.
const AudioClip* AudioSource::FindClip(std::string_view clipName) {
    const AudioSystem* system = PlayingSystem<AudioSystem>();
    return system ? system->Library().Find(clipName) : nullptr;
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    PlayOneShot(clip, clip.Name(), volumeScale);
}

void AudioSource::PlayOneShot(const AudioClip& clip, std::string_view label, float volumeScale) {
    if (!IsActive()) return;
    AudioSystem* system = GetScene() ? GetScene()->System<AudioSystem>() : nullptr;
    if (!system) {
        if (FirstReport("system")) Log::Error(Where() + ": no audio system is running; sounds are silent");
        return;
    }
    if (!system->IsMuted()) system->Backend().Play(clip, Loudness(volume, volumeScale), label);
}

bool AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
    return PlayOneShot(clipName, clipName, volumeScale);
}

bool AudioSource::PlayOneShot(std::string_view clipName, std::string_view label, float volumeScale) {
    // Tested before any lookup, so an empty name or an inactive source fails without a log line.
    if (clipName.empty() || !IsActive()) return false;
    AudioSystem* system = GetScene() ? GetScene()->System<AudioSystem>() : nullptr;
    if (!system) {
        if (FirstReport("system")) Log::Error(Where() + ": no audio system is running; sounds are silent");
        return false;
    }
    const AudioClip* clip = system->Library().Find(clipName);
    if (!clip) {
        if (FirstReport("clip " + std::string(clipName))) {
            Log::Error(Where() + ": no audio clip named " + Quote(clipName));
        }
        return false;
    }
    // Muting skips only the backend: the name is still looked up and the result is still true, so
    // callers learn that the clip exists, not that it was heard.
    if (!system->IsMuted()) system->Backend().Play(*clip, Loudness(volume, volumeScale), label);
    return true;
}

} // namespace gym
