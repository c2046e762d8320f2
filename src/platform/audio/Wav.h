// Wav: reading and writing RIFF/WAVE files of 16-bit PCM samples, the one format the game's
// sound clips use. Reading checks every size against the file, so a damaged file is refused
// with a reason instead of being read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gym {

struct WavData {
    int                  sampleRate = 0; ///< frames per second
    int                  channels   = 0; ///< 1 mono, 2 stereo
    std::vector<int16_t> samples;        ///< interleaved by channel
};

// False, with the reason in `error`, when the bytes are not a 16-bit PCM WAVE file.
bool DecodeWav(std::span<const uint8_t> bytes, WavData& out, std::string& error);

// A complete WAVE file holding the interleaved samples.
std::vector<uint8_t> EncodeWav(std::span<const int16_t> samples, int sampleRate, int channels = 1);

} // namespace gym
