// SoundToggle: the sound on/off switch (a button on the main menu binds ToggleSound). The
// choice is stored (SOUND_ON) and applied at every start, so it holds across launches; the
// label, when set, reads onText or offText.
#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace gym {

class UiText;

class SoundToggle : public ComponentOf<SoundToggle> {
public:
    static constexpr std::string_view kTypeName = "SoundToggle";

    Ref<UiText> label;
    std::string onText  = "SOUND: ON";
    std::string offText = "SOUND: OFF";

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    void ToggleSound();

    // The stored choice.
    static bool IsSoundOn();
    static void ApplySound(bool on); // mutes or unmutes the audio system

private:
    void Show();
};

} // namespace gym
