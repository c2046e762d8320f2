/*
 * Turns cue calls into one-shot playback on a single audio source. OnCreate finds the source on
 * the manager's own object, the public Play methods each pick their clip field, and the private
 * Play sends the clip on with a label naming that field. Four cues test for an empty clip first;
 * the other five pass on whatever their field holds.
 */
#include "core/SoundManager.h"

#include "platform/audio/AudioSource.h"

namespace gym {

void SoundManager::Describe(FieldVisitor& v) {
    v.Field("stackSound", stackSound);
    v.Field("collectSound", collectSound);
    v.Field("spawnSound", spawnSound);
    v.Field("clickSound", clickSound);
    v.Field("moneySound", moneySound);
    v.Field("winSound", winSound);
    v.Field("dropSound", dropSound);
    v.Field("paySound", paySound);
    v.Field("upgradeSound", upgradeSound);
    v.State("audio", audio);
    v.Op<&SoundManager::PlayStackSound>("PlayStackSound");
    v.Op<&SoundManager::PlaySpawnSound>("PlaySpawnSound");
    v.Op<&SoundManager::PlayCollectSound>("PlayCollectSound");
    v.Op<&SoundManager::PlayClickSound>("PlayClickSound");
    v.Op<&SoundManager::PlayMOneySound>("PlayMOneySound");
    v.Op<&SoundManager::PlayWinSound>("PlayWinSound");
    v.Op<&SoundManager::PlayDropSound>("PlayDropSound");
    v.Op<&SoundManager::PlayPaySound>("PlayPaySound");
    v.Op<&SoundManager::PlayUpgradeSound>("PlayUpgradeSound");
}

// The lookup happens once, here; a cue asked for earlier finds an empty reference and stays
// silent.
void SoundManager::OnCreate() { audio = Object().Get<AudioSource>(); }

void SoundManager::Play(const std::string& clip, std::string_view label) {
    // Without a source the cue is dropped, not queued, so callers need no check of their own.
    if (AudioSource* source = audio.Get()) source->PlayOneShot(clip, label);
}

void SoundManager::PlayStackSound() { Play(stackSound, "stackSound"); }

void SoundManager::PlaySpawnSound() {
    if (spawnSound.empty()) return; // building is silent without a clip
    Play(spawnSound, "spawnSound");
}

void SoundManager::PlayCollectSound() { Play(collectSound, "collectSound"); }
void SoundManager::PlayClickSound() { Play(clickSound, "clickSound"); }
void SoundManager::PlayMOneySound() { Play(moneySound, "moneySound"); }
void SoundManager::PlayWinSound() { Play(winSound, "winSound"); }

// The feedback cues are quiet when their clip is left empty.
void SoundManager::PlayDropSound() {
    if (!dropSound.empty()) Play(dropSound, "dropSound");
}
void SoundManager::PlayPaySound() {
    if (!paySound.empty()) Play(paySound, "paySound");
}
void SoundManager::PlayUpgradeSound() {
    if (!upgradeSound.empty()) Play(upgradeSound, "upgradeSound");
}

} // namespace gym
