/*
 * Ties one price to the shared pay-in helpers: start-up restores and shows it, the paying sequence
 * works on it, and completion announces the zone's position before destroying the holder.
 */
#include "unlocks/ZonePlaceholderController.h"

#include "core/EventManager.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiText.h"
#include "unlocks/PayIn.h"

namespace gym {

void ZonePlaceholderController::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("price", price).Min(0);
    v.Field("priceText", priceText);
    stay.Describe(v);
}

void ZonePlaceholderController::OnStart() {
    // One zone spot is open at a time: what was paid into it is kept under one key.
    stay.paidKey = []() -> const StoredKey* { return &keys::ZONE_PAID; };
    // Runs after the key is set and before the label is written, so the text shows the price as
    // Restore leaves it.
    stay.Restore(price);
    payin::Show(priceText, std::to_string(price));
}

Sequence ZonePlaceholderController::PayMoney() {
    return payin::PayUntilBuilt(price, priceText, stay, [this] { Complete(); });
}

void ZonePlaceholderController::Complete() {
    SceneObject& holder = payin::ParentOrSelf(Object());
    const Vec3   where  = holder.Position();
    EventManager::OnSpawnNewZone().Raise(where);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySpawnSound();
    payin::SpawnEffect(spawnFX, where);
    stay.Stop();
    // Comes last because the holder is this spot's parent or the spot itself.
    Destroy(holder);
}

} // namespace gym
