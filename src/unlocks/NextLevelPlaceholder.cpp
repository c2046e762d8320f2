/*
 * Sells the way out of the level. Start-up derives the price from the stored level number, takes
 * off what was already paid and picks the label's form. The paying loop then lowers the price tick
 * by tick, and at 0 Complete raises the success event and removes the spot.
 */
#include "unlocks/NextLevelPlaceholder.h"

#include <limits>

#include "core/EventManager.h"
#include "core/LevelRule.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiText.h"
#include "unlocks/PayIn.h"

namespace gym {

void NextLevelPlaceholder::Describe(FieldVisitor& v) {
    v.Field("spawnFX", spawnFX);
    v.Field("priceText", priceText);
    v.Field("levelText", levelText);
    v.State("price", price);
    v.State("nextlevelnbr", nextlevelnbr);
    stay.Describe(v);
}

int32_t NextLevelPlaceholder::PriceOf(int32_t level) {
    // Multiplied in 64 bits so the cap sees the true product: level 429497 gives 2147485000, which
    // is held at 2147483647.
    const int64_t full = static_cast<int64_t>(level) * kPricePerLevel;
    return static_cast<int32_t>(std::min<int64_t>(full, std::numeric_limits<int32_t>::max()));
}

void NextLevelPlaceholder::OnStart() {
    nextlevelnbr = StoredLevel();
    price        = PriceOf(nextlevelnbr);
    // One fixed key serves the exit, while machine and fridge spots look theirs up by place.
    stay.paidKey = []() -> const StoredKey* { return &keys::EXIT_PAID; };
    // The thousands until the first payment; after a relaunch with something paid, the rest.
    if (stay.Restore(price)) {
        payin::Show(priceText, std::to_string(price));
    } else {
        payin::Show(priceText, std::to_string(price / 1000) + "k");
    }
    payin::Show(levelText, "Level " + std::to_string(nextlevelnbr));
}

Sequence NextLevelPlaceholder::PayMoney() {
    int32_t tick = 0;
    while (stay.isPlayerInside && payin::Balance() > 0) {
        ++tick;
        const int32_t balance = payin::Balance();
        // With 9951 left and a balance of 300, tick 50 pays 300 and leaves 9651.
        if (tick == payin::kBulkTick) {
            // The fiftieth tick takes the rest, or as much of it as the balance holds.
            payin::Pay(balance >= price ? price : balance, price, stay);
        } else {
            payin::Pay(1, price, stay);
        }
        payin::Show(priceText, std::to_string(price));
        if (price <= 0) {
            Complete();
            co_return;
        }
        co_await Wait(payin::kTickWait);
    }
    // Reached without winning, for instance on an empty balance, so the handle is dropped.
    stay.Keep({});
}

void NextLevelPlaceholder::Complete() {
    const Vec3 where = payin::ParentOrSelf(Object()).Position();
    EventManager::OnLevelSuccess().Raise();
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayWinSound();
    payin::SpawnEffect(spawnFX, where);
    stay.Stop();
    Destroy(Object());
}

} // namespace gym
