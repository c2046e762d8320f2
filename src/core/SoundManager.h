// SoundManager: the level's one player of short sound cues, each played once per call as a
// one-shot on the manager's audio source, overlapping freely.
#pragma once

#include <string>

#include "platform/scene/Singleton.h"

namespace gym {

class AudioSource;

class SoundManager : public Singleton<SoundManager> {
public:
    static constexpr std::string_view kTypeName = "SoundManager";

    std::string stackSound;   ///< an item lands on or leaves a carried stack (clip name)
    std::string collectSound; ///< collect cue
    std::string spawnSound;   ///< something was built; may be empty
    std::string clickSound;   ///< shop button
    std::string moneySound;   ///< money collection starts
    std::string winSound;     ///< level won
    // Cues of the game's feedback, each its own clip; empty: silent.
    std::string      dropSound    = "drop";    ///< a drink handed over at a machine
    std::string      paySound     = "pay";     ///< a coin flies into a pay-in spot
    std::string      upgradeSound = "upgrade"; ///< a shop purchase
    Ref<AudioSource> audio;                    ///< found on the own object when created

    void Describe(FieldVisitor& v) override;
    void OnCreate() override;

    void PlayStackSound();
    void PlaySpawnSound();
    void PlayCollectSound();
    void PlayClickSound();
    void PlayMOneySound();
    void PlayWinSound();
    void PlayDropSound();
    void PlayPaySound();
    void PlayUpgradeSound();

private:
    void Play(const std::string& clip, std::string_view label);
};

} // namespace gym
