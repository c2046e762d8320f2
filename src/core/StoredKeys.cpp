#include "core/StoredKeys.h"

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
    step.Raise();
    Store(flag, 1);
    return true;
}

} // namespace gym
