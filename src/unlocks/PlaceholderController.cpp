/*
 * Runs a spot that turns paid money into a workout machine and announces it to the rest of the
 * level. Entry starts the shared paying sequence and then asks for the one-time help. When the
 * price reaches 0, Complete reports the spot as bought, builds the machine, raises the events and
 * destroys the spot.
 */
#include "unlocks/PlaceholderController.h"

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/Names.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiText.h"
#include "unlocks/PayIn.h"

namespace gym {

void PlaceholderController::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("price", price).Min(0);
    v.Field("priceText", priceText);
    v.Field("machineTemplate", machineTemplate);
    stay.Describe(v);
    v.Op<&PlaceholderController::BuildBought>(GameManager::kBuildBought);
}

void PlaceholderController::OnStart() {
    payin::KeepPaidBySpot(stay, Object());
    // Needs the key lookup set above, and must come before the label so that it shows the rest.
    stay.Restore(price);
    payin::Show(priceText, std::to_string(price));
}

void PlaceholderController::OnTriggerEnter(Collider& other) {
    if (!payin::IsRunner(other)) return;
    // Called by name, as this override replaces the base handler and paying would otherwise not
    // start.
    PayInSpot::OnTriggerEnter(other);
    ShowHelpOnce(keys::IS_PLACEHOLDER_ARROW_HELP_SHOWN, EventManager::OnHidePlaceholderArrow());
}

Sequence PlaceholderController::PayMoney() {
    return payin::PayUntilBuilt(price, priceText, stay, [this] { Complete(); });
}

void PlaceholderController::Complete() {
    SceneObject& spot = Object();
    // Untagged first: the zone walk, told below, must not count this spot any more.
    spot.SetTag(std::string(tags::Untagged));
    if (GameManager* game = GameManager::Instance()) game->SpotBought(spot);
    SceneObject* machine = nullptr;
    if (const Template* sold = machineTemplate.Get())
        machine = &Instantiate(*sold, spot.Position(), spot.Rotation());
    payin::SpawnEffect(spawnFX, spot.Position());
    EventManager::OnNewMachine().Raise(machine);
    // Skipped without a machine, unlike the event above, which then carries null.
    if (machine) EventManager::OnSpawnCustomer().Raise(machine);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySpawnSound();
    stay.Stop();
    Destroy(spot);
}

void PlaceholderController::BuildBought() {
    SceneObject& spot = Object();
    spot.SetTag(std::string(tags::Untagged));
    // Uses the spot's rotation as Complete does, so the machine stands the same way after a
    // relaunch.
    if (const Template* sold = machineTemplate.Get()) Instantiate(*sold, spot.Position(), spot.Rotation());
    stay.Stop();
    Destroy(spot);
}

} // namespace gym
