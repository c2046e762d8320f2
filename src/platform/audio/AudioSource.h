// AudioSource: a scene object's sound emitter. PlayOneShot plays a clip once, overlapping
// whatever this source already plays. Clips are named in other components' fields as
// strings and looked up in the audio system's library at the moment of playing.
//
//     audio->PlayOneShot("coin");                  // the clip named coin, labelled "coin"
//     audio->PlayOneShot(moneySound, "moneySound"); // labelled by what the cue is for
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class AudioClip;

class AudioSource : public ComponentOf<AudioSource> {
public:
    static constexpr std::string_view kTypeName = "AudioSource";

    float volume = 1.0f; ///< loudness of everything this source plays. [0, 1]

    void Describe(FieldVisitor& v) override { v.Field("volume", volume); }
    void OnCreate() override { m_reported.clear(); }

    // `volumeScale` multiplies `volume`; the result is kept in [0, 1]. An inactive source
    // plays nothing.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    void PlayOneShot(const AudioClip& clip, std::string_view label, float volumeScale = 1.0f);
    // By clip name: an empty name plays nothing; an unknown one is reported once and false.
    bool PlayOneShot(std::string_view clipName, float volumeScale = 1.0f);
    bool PlayOneShot(std::string_view clipName, std::string_view label, float volumeScale = 1.0f);

    // The named clip of the running audio system, or none.
    static const AudioClip* FindClip(std::string_view clipName);

private:
    bool        FirstReport(std::string key);
    std::string Where() const;

    std::vector<std::string> m_reported;
};

} // namespace gym
