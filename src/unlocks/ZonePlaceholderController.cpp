#include "unlocks/ZonePlaceholderController.h"

#include "core/EventManager.h"
#include "platform/ui/UiText.h"
#include "ui/SoundManager.h"
#include "unlocks/PayIn.h"

namespace gym {

void ZonePlaceholderController::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("price", price).Min(0);
    v.Field("priceText", priceText);
    v.State("isPlayerInside", isPlayerInside);
    v.State("moneycouroutine", moneycouroutineShown);
}

void ZonePlaceholderController::OnStart() { payin::Show(priceText, std::to_string(price)); }

void ZonePlaceholderController::OnTriggerEnter(Collider& other) {
    if (!payin::IsRunner(other)) return;
    isPlayerInside = true;
    StopPaying(); // one paying sequence per spot
    KeepSequence(StartSequence(*this, PayMoney()));
}

void ZonePlaceholderController::OnTriggerLeave(Collider& other) {
    if (!payin::IsRunner(other)) return;
    isPlayerInside = false;
    StopPaying();
}

Sequence ZonePlaceholderController::PayMoney() {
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

void ZonePlaceholderController::Complete() {
    SceneObject& holder = payin::ParentOrSelf(Object());
    const Vec3   where  = holder.Position();
    EventManager::OnSpawnNewZone().Raise(where);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySpawnSound();
    payin::SpawnEffect(spawnFX, where);
    StopPaying();
    Destroy(holder);
}

void ZonePlaceholderController::KeepSequence(SequenceHandle handle) {
    moneycouroutine      = handle;
    moneycouroutineShown = IsSequenceRunning(handle) ? "present" : "none";
}

void ZonePlaceholderController::StopPaying() {
    if (moneycouroutine) StopSequence(moneycouroutine);
    KeepSequence({});
}

} // namespace gym
