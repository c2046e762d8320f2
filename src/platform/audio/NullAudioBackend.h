// NullAudioBackend: the headless backend. It makes no sound; it counts the plays of every
// clip and reports each play's label to one observer for the whole program (the headless
// driver prints them).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/audio/AudioBackend.h"

namespace gym {

class NullAudioBackend final : public AudioBackend {
public:
    using Observer = std::function<void(std::string_view label)>;

    void Play(const AudioClip& clip, float volume, std::string_view label) override;

    int   PlayCount(std::string_view clipName) const;
    int   LabelCount(std::string_view label) const;
    int   TotalPlays() const { return m_total; }
    float LastVolume() const { return m_lastVolume; }
    void  Reset();

    // Sees every play of every null backend; none clears it.
    static void SetObserver(Observer observer);

private:
    std::map<std::string, int, std::less<>> m_byClip;
    std::map<std::string, int, std::less<>> m_byLabel;
    int                                     m_total      = 0;
    float                                   m_lastVolume = 0.0f;
};

} // namespace gym
