#include "unlocks/FridgePlaceholderController.h"

#include "core/EventManager.h"
#include "platform/ui/UiText.h"
#include "ui/SoundManager.h"
#include "unlocks/PayIn.h"

namespace gym {

void FridgePlaceholderController::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("price", price).Min(0);
    v.Field("priceText", priceText);
    v.Field("machineTemplate", machineTemplate);
    v.State("isPlayerInside", isPlayerInside);
    v.State("moneycouroutine", moneycouroutineShown);
}

void FridgePlaceholderController::OnStart() { payin::Show(priceText, std::to_string(price)); }

void FridgePlaceholderController::OnTriggerEnter(Collider& other) {
    if (!payin::IsRunner(other)) return;
    isPlayerInside = true;
    StopPaying(); // one paying sequence per spot
    KeepSequence(StartSequence(*this, PayMoney()));
}

void FridgePlaceholderController::OnTriggerLeave(Collider& other) {
    if (!payin::IsRunner(other)) return;
    isPlayerInside = false;
    StopPaying();
}

Sequence FridgePlaceholderController::PayMoney() {
    int32_t tick = 0;
    // A spot set down with nothing left to pay is built on the first entry.
    if (price <= 0) {
        Complete();
        co_return;
    }
    while (isPlayerInside && payin::Balance() > 0) {
        ++tick;
        payin::PayTick(tick, payin::Balance(), price);
        payin::Show(priceText, std::to_string(price));
        if (price <= 0) {
            Complete();
            co_return;
        }
        co_await Wait(payin::kTickWait);
    }
    KeepSequence({});
}

void FridgePlaceholderController::Complete() {
    SceneObject& spot = Object();
    // Untagged first: the zone walk, told below, must not count this spot any more.
    spot.SetTag("Untagged");
    SceneObject* fridge = nullptr;
    if (const Template* sold = machineTemplate.Get()) fridge = &Instantiate(*sold, spot.Position(), IdentityRotation());
    payin::SpawnEffect(spawnFX, spot.Position());
    EventManager::OnNewMachine().Raise(fridge);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySpawnSound();
    StopPaying();
    Destroy(spot);
}

void FridgePlaceholderController::KeepSequence(SequenceHandle handle) {
    moneycouroutine      = handle;
    moneycouroutineShown = IsSequenceRunning(handle) ? "present" : "none";
}

void FridgePlaceholderController::StopPaying() {
    if (moneycouroutine) StopSequence(moneycouroutine);
    KeepSequence({});
}

} // namespace gym
