// AudioClip: one short sound, loaded from a WAV file and kept in memory for the whole run:
// the file's bytes (native backends decode them into their own format) and its samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Wav.h"

namespace gym {

class AudioClip {
public:
    // A clip from the bytes of a WAV file; `fileName` names it in the message when the bytes
    // are not a 16-bit PCM WAVE file.
    static std::shared_ptr<const AudioClip> FromWav(std::string name, std::vector<uint8_t> bytes,
                                                    std::string_view fileName, std::string& error);
    // A clip named after the file (without folder and extension).
    static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& file, std::string& error);

    const std::string& Name() const { return m_name; }
    int                SampleRate() const { return m_wav.sampleRate; }
    int                Channels() const { return m_wav.channels; }
    size_t FrameCount() const { return m_wav.samples.size() / static_cast<size_t>(m_wav.channels); }
    float  Duration() const;                                           ///< seconds
    std::span<const int16_t> Samples() const { return m_wav.samples; } ///< interleaved
    std::span<const uint8_t> FileBytes() const { return m_bytes; }
    // Unique for the run: backends key their decoded copies by it.
    uint64_t Serial() const { return m_serial; }

private:
    AudioClip() = default;

    std::string          m_name;
    std::vector<uint8_t> m_bytes;
    WavData              m_wav;
    uint64_t             m_serial = 0;
};

} // namespace gym
