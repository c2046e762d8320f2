#include "core/StoredKeys.h"

#include "core/GameManager.h"
#include "platform/store/StoredSettings.h"

namespace gym {

int32_t Load(const StoredKey& key) { return StoredSettings::Get(key.name, key.defaultValue); }

void Store(const StoredKey& key, int32_t value) {
    StoredSettings::Set(key.name, value);
    StoredSettings::Save();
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
