/*
 * Keeps the audio mute, the vibration and the label in line with one stored flag, which is written
 * first and then read back by the steps that apply and show it.
 */
#include "ui/SoundToggle.h"

#include "core/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/haptics/Haptics.h"
#include "platform/ui/UiText.h"

namespace gym {

void SoundToggle::Describe(FieldVisitor& v) {
    v.Field("label", label);
    v.Field("onText", onText);
    v.Field("offText", offText);
    v.Op<&SoundToggle::ToggleSound>("ToggleSound");
}

void SoundToggle::OnStart() {
    ApplySound(IsSoundOn());
    Show();
}

void SoundToggle::ToggleSound() {
    // Any value other than 0 counts as on, so a stored 2 becomes 0, and the next press stores 1.
    Store(keys::SOUND_ON, IsSoundOn() ? 0 : 1);
    ApplySound(IsSoundOn());
    Show();
}

bool SoundToggle::IsSoundOn() { return Load(keys::SOUND_ON) != 0; }

void SoundToggle::ApplySound(bool on) {
    Haptics::SetEnabled(on); // the vibration goes with the sound
    if (AudioSystem* audio = PlayingSystem<AudioSystem>()) audio->SetMuted(!on);
}

void SoundToggle::Show() {
    if (UiText* text = label.Get()) text->SetText(IsSoundOn() ? onText : offText);
}

} // namespace gym
