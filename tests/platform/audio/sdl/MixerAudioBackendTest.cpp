/*
 * Plays a generated beep through the SDL mixer backend and counts the voices still sounding. Each
 * test chooses a driver through the environment before opening the mixer, and is skipped where SDL
 * has no audio. One asks for the dummy driver by name, the other for a driver that does not exist,
 * to force the fallback.
 */
#include "platform/audio/sdl/MixerAudioBackend.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

std::shared_ptr<const AudioClip> Beep() {
    std::vector<int16_t> samples(22050); // half a second: still sounding when counted
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(std::lround(6000.0 * std::sin(double(i) * 0.06)));
    }
    std::string error;
    return AudioClip::FromWav("beep", EncodeWav(samples, 44100), "beep", error);
}

// Opens the mixer with the given driver setting, or skips the test when SDL has no audio here.
#define OPEN_OR_SKIP(mixer, driver)                                                           \
    do {                                                                                      \
        setenv("SDL_AUDIODRIVER", driver, 1);                                                 \
        std::string openError;                                                                \
        if (!(mixer).Open(openError)) GTEST_SKIP() << "SDL cannot open audio: " << openError; \
    } while (false)

TEST(MixerAudioBackendTest, PlaysOverlappingOneShotsOnTheDummyDriver) {
    LogCapture        log;
    MixerAudioBackend mixer;
    // The check is a macro because GTEST_SKIP returns from the function it stands in, which must
    // be the test itself.
    OPEN_OR_SKIP(mixer, "dummy");
    EXPECT_EQ(mixer.DriverName(), "dummy");
    const auto beep = Beep();
    ASSERT_TRUE(beep);
    for (int i = 0; i < 3; ++i) mixer.Play(*beep, 0.5f, "beep");
    EXPECT_EQ(mixer.PlayingCount(), 3);
    // The dummy driver was asked for by name, so no fallback message is due.
    EXPECT_TRUE(log.Lines().empty());
    mixer.Close();
    EXPECT_EQ(mixer.PlayingCount(), 0);
}

TEST(MixerAudioBackendTest, WithoutAUsableDeviceFallsBackToTheDummyDriverAndSaysSo) {
    LogCapture        log;
    MixerAudioBackend mixer;
    OPEN_OR_SKIP(mixer, "no-such-driver");
    EXPECT_EQ(mixer.DriverName(), "dummy");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("playing into the dummy driver"), std::string::npos);
    // The temporary clip pointer is released at the end of this statement, yet the voice must
    // still count as playing afterwards.
    mixer.Play(*Beep(), 1.0f, "beep");
    EXPECT_EQ(mixer.PlayingCount(), 1);
}

} // namespace
} // namespace gym
