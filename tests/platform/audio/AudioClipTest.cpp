/*
 * Loads real WAV files from a temporary folder through AudioLibrary and checks what comes out. The
 * fixture empties the folder, a test writes byte vectors into it, and LoadFolder's outcome is read
 * back through the library or the error string. One test sends a tone through EncodeWav and back
 * and compares it sample by sample. The parameterised suite puts one bad file beside a good one
 * and expects the load to fail as a whole.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Wav.h"

namespace gym {
namespace {

namespace fs = std::filesystem;

// 440 Hz sine at 44100 frames a second. The peak of 8000 is far inside int16_t, so the narrowing
// cast cannot overflow.
std::vector<int16_t> Tone(size_t frames) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        s[i]           = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * t)));
    }
    return s;
}

class AudioFolder : public ::testing::Test {
protected:
    AudioFolder() {
        // A run that died before its destructor may have left files under a reused process id, and
        // they would be loaded too.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~AudioFolder() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before LoadFolder reads them.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("audio-folder-" + std::to_string(::getpid()));
    AudioLibrary   library;
    std::string    error;
};

TEST_F(AudioFolder, LoadsGeneratedClipsByName) {
    const std::vector<int16_t> samples = Tone(4410);
    Write("coin.wav", EncodeWav(samples, 44100));
    // A file that is not a WAV is passed over: it neither fails the load nor shows up in Names().
    Write("readme.txt", {'h', 'i'});
    ASSERT_TRUE(library.LoadFolder(dir, error)) << error;
    EXPECT_EQ(library.Names(), std::vector<std::string>{"coin"});
    const AudioClip* coin = library.Find("coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->SampleRate(), 44100);
    EXPECT_EQ(coin->Channels(), 1);
    EXPECT_FLOAT_EQ(coin->Duration(), 0.1f);
    // The four-iterator form compares lengths as well, so a clip with extra or lost samples fails.
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), coin->Samples().begin(), coin->Samples().end()));
}

struct BrokenWav {
    // Becomes the generated test's name, so it has to be unique and made of letters and digits.
    const char* what;
    std::vector<uint8_t> (*make)();
    const char* reason;
};

std::vector<uint8_t> Good() { return EncodeWav(Tone(100), 44100); }

// WAV fields are little-endian, low byte first. The caller must keep at + 1 inside the vector.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at]     = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

class BrokenWavTest : public AudioFolder, public ::testing::WithParamInterface<BrokenWav> {};

TEST_P(BrokenWavTest, IsRefusedNamingTheFileAndNothingLoads) {
    Write("coin.wav", Good());
    Write("pay.wav", GetParam().make());
    EXPECT_FALSE(library.LoadFolder(dir, error));
    EXPECT_NE(error.find((dir / "pay.wav").string() + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(library.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Wavs, BrokenWavTest,
    ::testing::Values(BrokenWav{"Empty", [] { return std::vector<uint8_t>{}; }, "not a WAVE file"},
                      BrokenWav{"Text", [] { return std::vector<uint8_t>(64, 'x'); }, "not a WAVE file"},
                      BrokenWav{"Truncated",
                                [] {
                                    auto b = Good();
                                    // The 100 samples take 200 bytes, so cutting 51 leaves the
                                    // header whole but the data shorter than it declares.
                                    b.resize(b.size() - 51);
                                    return b;
                                },
                                "runs past the end of the file"},
                      BrokenWav{"EightBit",
                                [] {
                                    auto b = Good();
                                    // Offset 34 holds the bits per sample in the canonical header.
                                    Put16(b, 34, 8);
                                    return b;
                                },
                                "unsupported sample format (format 1, 8 bits)"},
                      BrokenWav{"Float",
                                [] {
                                    auto b = Good();
                                    // Offset 20 holds the format tag, where 3 means floating
                                    // point; the bit depth stays as encoded.
                                    Put16(b, 20, 3);
                                    return b;
                                },
                                "unsupported sample format (format 3"},
                      BrokenWav{"NoSamples", [] { return EncodeWav({}, 44100); }, "holds no sound"}),
    [](const auto& c) { return std::string(c.param.what); });

} // namespace
} // namespace gym
