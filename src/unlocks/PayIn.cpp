/*
 * Holds the payment steps the spots have in common. Entering a spot starts a paying sequence
 * through Stay, each tick lowers the price through Pay, and Pay records the paid total and
 * announces the amount. Restore must run before the first payment, because the stored total is the
 * full price minus what remains.
 */
#include "unlocks/PayIn.h"

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/Names.h"
#include "core/StoredKeys.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/UiText.h"

namespace gym::payin {

bool IsRunner(const Collider& other) { return other.Object().HasTag(tags::Player); }

int32_t Balance() {
    const GameManager* game = GameManager::Instance();
    return game ? game->GetBalance() : 0;
}

void Pay(int32_t amount, int32_t& price, const Stay& stay) {
    // Lowered before the total is worked out: a full price of 500 with 451 left stores 49.
    price -= amount;
    const StoredKey* kept = stay.paidKey ? stay.paidKey() : nullptr;
    // Set, not saved: the HUD's answer to the payment saves it with the new balance.
    if (kept) StoredSettings::Set(kept->name, stay.fullPrice - price);
    EventManager::OnPayMoney().Raise(amount);
    // Writes the total out even if no listener saved during the event.
    if (kept) StoredSettings::Save();
}

void PayTick(int32_t tick, int32_t balance, int32_t& price, const Stay& stay) {
    // With 451 left at tick 50, a balance of 600 pays 451, but a balance of 300 pays 1, as do the
    // later ticks of the stay.
    Pay(tick == kBulkTick && balance >= price ? price : 1, price, stay);
}

void KeepPaidBySpot(Stay& stay, SceneObject& spot) {
    // The lambda outlives this call, so it holds a Ref and looks the spot up each time; a spot
    // that is gone yields no key.
    const Ref<SceneObject> self(spot);
    stay.paidKey = [self]() -> const StoredKey* {
        const GameManager* game  = GameManager::Instance();
        const SceneObject* place = self.Get();
        return game && place ? game->PaidKeyOf(*place) : nullptr;
    };
}

bool Stay::Restore(int32_t& price) {
    // Set before the early return, since Pay needs it even where nothing is restored.
    fullPrice             = price;
    const StoredKey* kept = paidKey ? paidKey() : nullptr;
    if (!kept || price <= 0) return false;
    const int32_t paid = LoadPaid(*kept, price);
    price -= paid;
    return paid > 0;
}

void Show(const Ref<UiText>& label, const std::string& value) {
    if (UiText* text = label.Get()) text->SetText(value);
}

void SpawnEffect(const TemplateRef& fx, const Vec3& position) {
    const Template* burst = fx.Get();
    if (!burst) return;
    SceneObject& effect = Instantiate(*burst, position, FromEulerDegrees({-90.0f, 0.0f, 0.0f}));
    Destroy(effect, kEffectLifetime);
}

void Stay::Describe(FieldVisitor& v) {
    v.State("isPlayerInside", isPlayerInside);
    v.State("moneycouroutine", shown);
}

void Stay::Begin(Component& spot, Sequence paying) {
    // Set before the sequence starts, because the paying loop checks this flag ahead of its first
    // tick.
    isPlayerInside = true;
    Stop();
    Keep(StartSequence(spot, std::move(paying)));
}

void Stay::End() {
    isPlayerInside = false;
    Stop();
}

void Stay::Stop() {
    if (moneycouroutine) StopSequence(moneycouroutine);
    Keep({});
}

void Stay::Keep(SequenceHandle handle) {
    moneycouroutine = handle;
    shown           = IsSequenceRunning(handle) ? "present" : "none";
}

// The references point into the spot, so they must not be used once `complete` has destroyed it.
Sequence PayUntilBuilt(int32_t& price, const Ref<UiText>& priceText, Stay& stay,
                       std::function<void()> complete) {
    int32_t tick = 0;
    // A spot set down with nothing left to pay is built on the first entry.
    if (price <= 0) {
        complete();
        co_return;
    }
    while (stay.isPlayerInside && Balance() > 0) {
        ++tick;
        PayTick(tick, Balance(), price, stay);
        Show(priceText, std::to_string(price));
        if (price <= 0) {
            complete(); // the spot is gone from here on
            co_return;
        }
        co_await Wait(kTickWait);
    }
    // On an empty balance the loop ends instead of waiting for more; a new entry starts paying
    // again.
    stay.Keep({});
}

SceneObject& ParentOrSelf(SceneObject& spot) { return spot.Parent() ? *spot.Parent() : spot; }

} // namespace gym::payin
