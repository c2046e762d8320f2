#include "core/StoredKeys.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "platform/log/Log.h"
#include "platform/store/StoredSettings.h"

namespace gym {

int32_t Load(const StoredKey& key) { return StoredSettings::Get(key.name, key.defaultValue); }

void Store(const StoredKey& key, int32_t value) {
    StoredSettings::Set(key.name, value);
    StoredSettings::Save();
}

int32_t LoadPaid(const StoredKey& key, int32_t price) {
    const int32_t stored = Load(key);
    const int32_t most   = std::max(0, price - 1);
    if (stored >= 0 && stored <= most) return stored;
    const int32_t taken = std::clamp(stored, 0, most);
    Log::Error("stored " + std::string(key.name) + " " + std::to_string(stored) + " is outside 0.." +
               std::to_string(most) + " for a spot of price " + std::to_string(price) + "; taking " +
               std::to_string(taken));
    return taken;
}

bool IsBought(const StoredKey& key) { return Load(key) == 1; }

bool ShowHelpOnce(const StoredKey& flag, Event<>& step) {
    if (Load(flag) != 0) return false;
    // Behind the main menu nobody sees a reveal or its camera pan: the step waits for the tap
    // that starts play, its flag still 0.
    if (GameManager* game = GameManager::Instance(); game && !game->IsGameStarted()) {
        game->HoldHelp(flag, step);
        return false;
    }
    step.Raise();
    Store(flag, 1);
    return true;
}

} // namespace gym
