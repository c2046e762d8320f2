/*
 * Turns WAV bytes into immutable clips held by shared pointers. Load reads a file whole and hands
 * its bytes to FromWav, which decodes them, refuses bad or empty sound, and only then builds the
 * clip with both the raw bytes and the decoded samples.
 */
#include "platform/audio/AudioClip.h"

#include <atomic>

#include "platform/assets/AssetFiles.h"

namespace gym {

namespace {
std::atomic<uint64_t> g_nextSerial{1};
} // namespace

std::shared_ptr<const AudioClip> AudioClip::FromWav(std::string name, std::vector<uint8_t> bytes,
                                                    std::string_view fileName, std::string& error) {
    WavData     wav;
    std::string problem;
    // Decoding must come before `bytes` is moved into the clip below; the samples are a separate
    // vector, so that move does not disturb them.
    if (!DecodeWav(bytes, wav, problem)) {
        error = std::string(fileName) + ": " + problem;
        return nullptr;
    }
    if (wav.samples.empty()) {
        error = std::string(fileName) + ": holds no sound (zero samples)";
        return nullptr;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_name   = std::move(name);
    clip->m_bytes  = std::move(bytes);
    clip->m_wav    = std::move(wav);
    // The atomic counter gives clips built on different threads different serials; it starts at 1,
    // so none gets the default 0.
    clip->m_serial = g_nextSerial.fetch_add(1);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!ReadAssetFile(file, text, error)) return nullptr;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    return FromWav(file.stem().string(), std::move(bytes), file.string(), error);
}

float AudioClip::Duration() const {
    // Counts frames, not samples, so stereo is not doubled: 22050 frames at 44100 per second last
    // 0.5 s.
    return m_wav.sampleRate > 0 ? static_cast<float>(FrameCount()) / static_cast<float>(m_wav.sampleRate)
                                : 0.0f;
}

} // namespace gym
