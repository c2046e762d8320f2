/*
 * Drives an AudioSource in a real scene and watches what reaches a NullAudioBackend, which counts
 * plays instead of sounding them. A one-shot goes from the source through the AudioSystem and its
 * library to the backend, and the observer records the label of each play. The tests cover
 * overlapping plays, the volume range and the requests that must stay silent.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/audio/AudioTypes.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

std::shared_ptr<const AudioClip> Clip(const char* name) {
    std::vector<int16_t> samples(441);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 50 * 100);
    std::string error;
    return AudioClip::FromWav(name, EncodeWav(samples, 44100), name, error);
}

class AudioSourceTest : public ::testing::Test, public test::EngineFixture {
protected:
    AudioSourceTest() {
        audio.Library().Add(Clip("pickup"));
        audio.Library().Add(Clip("coin"));
        engine.AddSystem(audio);
        // The observer is set through the class, not one backend, and captures this fixture, so
        // the destructor has to unhook it.
        NullAudioBackend::SetObserver([this](std::string_view label) { heard.emplace_back(label); });
    }
    ~AudioSourceTest() override { NullAudioBackend::SetObserver(nullptr); }

    // Declaration order matters: plays must bind to the backend before audio takes ownership of
    // it. Moving the pointer leaves the object where it is, so plays stays valid.
    std::unique_ptr<NullAudioBackend> made  = std::make_unique<NullAudioBackend>();
    NullAudioBackend&                 plays = *made;
    AudioSystem                       audio{std::move(made)};
    SceneObject&                      speaker = scene.CreateObject("SoundManager");
    AudioSource&                      source  = speaker.Add<AudioSource>();
    std::vector<std::string>          heard;
    LogCapture                        log;
};

TEST_F(AudioSourceTest, OneShotsInOneFrameOverlapAndEachCounts) {
    source.PlayOneShot("pickup");
    // The observer hears the label given here, while PlayCount still counts the play under the
    // clip's name.
    source.PlayOneShot("pickup", "stackSound");
    source.PlayOneShot(*audio.Library().Find("pickup"));
    engine.Step();
    EXPECT_EQ(plays.PlayCount("pickup"), 3);
    EXPECT_EQ(plays.TotalPlays(), 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"pickup", "stackSound", "pickup"}));
}

TEST_F(AudioSourceTest, LoudnessIsTheSourceVolumeTimesTheScaleWithinRange) {
    // 0.8 x 2.0 gives 1.6 and is capped at 1; a negative or NaN volume ends as 0 and must not
    // reach the backend as it is.
    const struct {
        float source, scale, heard;
    } cases[] = {
        {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.25f}, {0.8f, 2.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {NAN, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        source.volume = c.source;
        source.PlayOneShot("coin", c.scale);
        EXPECT_FLOAT_EQ(plays.LastVolume(), c.heard) << c.source << " x " << c.scale;
    }
}

TEST_F(AudioSourceTest, UnknownClipsAreReportedOnceAbsentOnesAndSilentSourcesPlayNothing) {
    EXPECT_FALSE(source.PlayOneShot("pikcup"));
    EXPECT_FALSE(source.PlayOneShot("pikcup"));
    EXPECT_EQ(log.Count(LogLevel::Error, "AudioSource on \"SoundManager\": no audio clip named \"pikcup\""),
              1);

    EXPECT_FALSE(source.PlayOneShot("")); // a clip field left empty in the scene
    speaker.SetActive(false);
    EXPECT_FALSE(source.PlayOneShot("coin"));
    EXPECT_EQ(plays.TotalPlays(), 0);
    // The one line is the misspelled name; the empty name and the inactive speaker add nothing to
    // the log.
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
} // namespace gym
