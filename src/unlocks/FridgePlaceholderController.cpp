/*
 * Runs a spot that turns paid money into a fridge. At start-up it takes off what was paid before,
 * the shared paying sequence then lowers `price`, and its callback Complete builds the template
 * and removes the spot. BuildBought reaches the same end without payment or announcements.
 */
#include "unlocks/FridgePlaceholderController.h"

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/Names.h"
#include "core/SoundManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiText.h"
#include "unlocks/PayIn.h"

namespace gym {

void FridgePlaceholderController::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("price", price).Min(0);
    v.Field("priceText", priceText);
    v.Field("machineTemplate", machineTemplate);
    stay.Describe(v);
    v.Op<&FridgePlaceholderController::BuildBought>(GameManager::kBuildBought);
}

void FridgePlaceholderController::OnStart() {
    // The key lookup has to be in place first, because Restore asks it for the stored amount.
    payin::KeepPaidBySpot(stay, Object());
    stay.Restore(price);
    payin::Show(priceText, std::to_string(price));
}

Sequence FridgePlaceholderController::PayMoney() {
    return payin::PayUntilBuilt(price, priceText, stay, [this] { Complete(); });
}

void FridgePlaceholderController::Complete() {
    SceneObject& spot = Object();
    // Untagged first: the zone walk, told below, must not count this spot any more.
    spot.SetTag(std::string(tags::Untagged));
    if (GameManager* game = GameManager::Instance()) game->SpotBought(spot);
    SceneObject* fridge = nullptr;
    if (const Template* sold = machineTemplate.Get())
        fridge = &Instantiate(*sold, spot.Position(), IdentityRotation());
    payin::SpawnEffect(spawnFX, spot.Position());
    // Raised even when no template is set; listeners then receive null.
    EventManager::OnNewMachine().Raise(fridge);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySpawnSound();
    stay.Stop();
    // Comes last, since the position and the stay are read from the spot until here.
    Destroy(spot);
}

void FridgePlaceholderController::BuildBought() {
    SceneObject& spot = Object();
    spot.SetTag(std::string(tags::Untagged));
    if (const Template* sold = machineTemplate.Get()) Instantiate(*sold, spot.Position(), IdentityRotation());
    stay.Stop();
    Destroy(spot);
}

} // namespace gym
