/*
 * Converts between WAV bytes and 16-bit samples. DecodeWav walks the chunks after the 12-byte
 * header, keeps the values of the format chunk, and on reaching the data chunk checks them and
 * copies the samples out; other chunks are skipped. EncodeWav writes the smallest layout DecodeWav
 * accepts: one format chunk, then one data chunk. Both assemble numbers byte by byte, low byte
 * first, so the result does not depend on the machine's byte order.
 */
#include "platform/audio/Wav.h"

#include <cstring>

namespace gym {

namespace {

constexpr uint16_t kFormatPcm        = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

} // namespace

bool DecodeWav(std::span<const uint8_t> bytes, WavData& out, std::string& error) {
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE")) {
        error = "not a WAVE file (no RIFF/WAVE header)";
        return false;
    }
    bool     haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t   pos  = 12;
    // A chunk needs 8 bytes of tag and size; a shorter tail ends the walk and is ignored.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        const uint32_t size  = ReadU32(chunk + 4);
        const size_t   body  = pos + 8;
        // The loop condition keeps `body` within the file, so the subtraction cannot wrap, whereas
        // `body + size` could where size_t is 32 bits.
        if (size > bytes.size() - body) {
            error = "chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                    "\" runs past the end of the file (truncated?)";
            return false;
        }
        if (Tag(chunk, "fmt ")) {
            if (size < 16) {
                error = "format chunk too short";
                return false;
            }
            const uint8_t* f = bytes.data() + body;
            format           = ReadU16(f);
            channels         = ReadU16(f + 2);
            rate             = ReadU32(f + 4);
            blockAlign       = ReadU16(f + 12);
            bits             = ReadU16(f + 14);
            // The extensible layout keeps the real format code in the first two bytes of its
            // sub-format, at offset 24, hence the need for 26 bytes.
            if (format == kFormatExtensible && size >= 26) format = ReadU16(f + 24); // sub-format
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            // The checks below rely on the format values, so the format chunk has to come first.
            if (!haveFormat) {
                error = "sample data comes before the format chunk";
                return false;
            }
            if (format != kFormatPcm || bits != 16) {
                error = "unsupported sample format (format " + std::to_string(format) + ", " +
                        std::to_string(bits) + " bits); clips are 16-bit PCM";
                return false;
            }
            // Stereo must have 4 bytes per frame and mono 2. This also rules out a zero
            // `blockAlign`, which the remainder below divides by.
            if (channels < 1 || channels > 2 || blockAlign != channels * 2) {
                error = "unsupported channel layout (" + std::to_string(channels) + " channels)";
                return false;
            }
            if (rate < 8000 || rate > 192000) {
                error = "unsupported sample rate " + std::to_string(rate);
                return false;
            }
            if (size % blockAlign != 0) {
                error = "sample data ends inside a frame (truncated?)";
                return false;
            }
            WavData data;
            data.sampleRate = static_cast<int>(rate);
            data.channels   = channels;
            // Two bytes per sample: 8 bytes of data become 4 samples, which is 2 stereo frames.
            data.samples.resize(size / 2);
            for (size_t i = 0; i < data.samples.size(); ++i) {
                data.samples[i] = static_cast<int16_t>(ReadU16(bytes.data() + body + 2 * i));
            }
            // `out` is written only here, so a refused file leaves the caller's data unchanged.
            out = std::move(data);
            return true;
        }
        // A 5-byte chunk at 12 puts the next one at 12 + 8 + 5 + 1 = 26. If the final pad byte is
        // absent, `pos` lands one past the end and the loop simply stops.
        pos = body + size + (size & 1); // chunks are padded to even sizes
    }
    error = haveFormat ? "no sample data" : "no format chunk";
    return false;
}

std::vector<uint8_t> EncodeWav(std::span<const int16_t> samples, int sampleRate, int channels) {
    const auto           dataSize = static_cast<uint32_t>(samples.size() * 2);
    const auto           ch       = static_cast<uint32_t>(channels);
    const auto           rate     = static_cast<uint32_t>(sampleRate);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. Ten samples give 36 + 20 = 56, in a file of 64 bytes.
    PutU32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, ch);
    PutU32(out, rate);
    PutU32(out, rate * ch * 2); // bytes per second
    PutU16(out, ch * 2);        // bytes per frame
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataSize);
    // The cast keeps the bit pattern: -2 becomes 0xFFFE and is written as FE FF.
    for (const int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
    return out;
}

} // namespace gym
