/*
 * Plays the sound manager's cues through the null backend and counts what arrives there by clip
 * and by label. The constructor loads the clips, registers the audio system with the engine and
 * assigns the clip names. The tests call SoundManager::Instance() while the fixture edits
 * `sounds`, so both must be the same object.
 */
#include "core/SoundManager.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/AudioTypes.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

// The level's sound manager on an object with an audio source, playing the game's clips
// through the counting null backend.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        std::string error;
        loaded =
            audio.Library().LoadFolder(std::filesystem::path(GYM_SOURCE_DIR) / "assets" / "audio", error);
        loadError = error;
        engine.AddSystem(audio);
        sounds.stackSound   = "pickup";
        sounds.collectSound = "coin";
        sounds.spawnSound   = "unlock";
        sounds.clickSound   = "click";
        sounds.moneySound   = "coin";
        sounds.winSound     = "success";
    }
    // A constructor cannot use gtest's fatal asserts, so the load result is kept and tested here,
    // where a failure skips the test body.
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    NullAudioBackend& Plays() { return static_cast<NullAudioBackend&>(audio.Backend()); }

    AudioSystem   audio;
    Engine        engine;
    Scene&        scene   = engine.NewScene("Sounds");
    SceneObject&  speaker = scene.CreateObject("SoundManager");
    // The comma operator adds the AudioSource first, then binds `sounds` to the SoundManager.
    SoundManager& sounds  = (speaker.Add<AudioSource>(), speaker.Add<SoundManager>());
    LogCapture    log;
    bool          loaded = false;
    std::string   loadError;
};

TEST_F(SoundManagerTest, EachCuePlaysItsClipOnceLabelledByItsField) {
    const struct {
        void (SoundManager::*play)();
        const char* label;
        const char* clip;
    } cues[] = {{&SoundManager::PlayStackSound, "stackSound", "pickup"},
                {&SoundManager::PlayCollectSound, "collectSound", "coin"},
                {&SoundManager::PlaySpawnSound, "spawnSound", "unlock"},
                {&SoundManager::PlayClickSound, "clickSound", "click"},
                {&SoundManager::PlayMOneySound, "moneySound", "coin"},
                {&SoundManager::PlayWinSound, "winSound", "success"}};
    for (const auto& cue : cues) {
        // The collect and money cues share the clip "coin": without the reset, PlayCount("coin")
        // would be 2 at the moneySound row.
        Plays().Reset();
        (SoundManager::Instance()->*cue.play)();
        EXPECT_EQ(Plays().TotalPlays(), 1) << cue.label;
        EXPECT_EQ(Plays().LabelCount(cue.label), 1) << cue.label;
        EXPECT_EQ(Plays().PlayCount(cue.clip), 1) << cue.label;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SoundManagerTest, StackCuesInOneFrameAllSound) {
    for (int i = 0; i < 3; ++i) SoundManager::Instance()->PlayStackSound();
    engine.Step();
    EXPECT_EQ(Plays().LabelCount("stackSound"), 3);
    EXPECT_EQ(Plays().PlayCount("pickup"), 3);
}

TEST_F(SoundManagerTest, WithoutASpawnClipABuildIsSilentAndNothingIsReported) {
    sounds.spawnSound.clear();
    SoundManager::Instance()->PlaySpawnSound();
    // The extra frame would also expose a play or a log line put off until the next step.
    engine.Step();
    EXPECT_EQ(Plays().TotalPlays(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace gym
