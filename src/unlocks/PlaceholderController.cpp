#include "unlocks/PlaceholderController.h"

#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/ui/UiText.h"
#include "ui/SoundManager.h"
#include "unlocks/PayIn.h"

namespace gym {

void PlaceholderController::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("price", price).Min(0);
    v.Field("priceText", priceText);
    v.Field("machineTemplate", machineTemplate);
    v.State("isPlayerInside", isPlayerInside);
    v.State("moneycouroutine", moneycouroutineShown);
}

void PlaceholderController::OnStart() { payin::Show(priceText, std::to_string(price)); }

void PlaceholderController::OnTriggerEnter(Collider& other) {
    if (!payin::IsRunner(other)) return;
    isPlayerInside = true;
    StopPaying(); // one paying sequence per spot
    KeepSequence(StartSequence(*this, PayMoney()));
    ShowHelpOnce(keys::IS_PLACEHOLDER_ARROW_HELP_SHOWN, EventManager::OnHidePlaceholderArrow());
}

void PlaceholderController::OnTriggerLeave(Collider& other) {
    if (!payin::IsRunner(other)) return;
    isPlayerInside = false;
    StopPaying();
}

Sequence PlaceholderController::PayMoney() {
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

void PlaceholderController::Complete() {
    SceneObject& spot = Object();
    // Untagged first: the zone walk, told below, must not count this spot any more.
    spot.SetTag("Untagged");
    SceneObject* machine = nullptr;
    if (const Template* sold = machineTemplate.Get()) machine = &Instantiate(*sold, spot.Position(), spot.Rotation());
    payin::SpawnEffect(spawnFX, spot.Position());
    EventManager::OnNewMachine().Raise(machine);
    if (machine) EventManager::OnSpawnCustomer().Raise(machine);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySpawnSound();
    StopPaying();
    Destroy(spot);
}

void PlaceholderController::KeepSequence(SequenceHandle handle) {
    moneycouroutine      = handle;
    moneycouroutineShown = IsSequenceRunning(handle) ? "present" : "none";
}

void PlaceholderController::StopPaying() {
    if (moneycouroutine) StopSequence(moneycouroutine);
    KeepSequence({});
}

} // namespace gym
