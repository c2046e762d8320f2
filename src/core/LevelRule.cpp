#include "core/LevelRule.h"

#include <limits>

#include "core/StoredKeys.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace gym {

int32_t LevelSceneNumber(int32_t level) {
    // The game only ever stores levels from 1 up; anything else came from outside and would
    // name a scene that does not exist.
    if (level < 1) {
        Log::Error("stored CURRENT_LEVEL " + std::to_string(level) + " is not a level; opening level 1");
        return 1;
    }
    if (level <= kLevelScenes) return level;
    // The draw happens whether or not it is used, so a seeded run stays the same either way.
    const int32_t drawn  = Random::Range(kFirstReplayed, kLevelScenes + 1);
    const int32_t stored = Load(keys::LAST_RANDOM_LEVEL);
    if (stored == 1) {
        Store(keys::LAST_RANDOM_LEVEL, drawn);
        return drawn;
    }
    // Any number that names a level scene is replayed as stored; only one naming no scene is
    // drawn again.
    if (stored < 1 || stored > kLevelScenes) {
        Log::Error("stored LAST_RANDOM_LEVEL " + std::to_string(stored) +
                   " names no level scene; drawing a new one");
        Store(keys::LAST_RANDOM_LEVEL, drawn);
        return drawn;
    }
    return stored;
}

std::string LevelSceneName(int32_t sceneNumber) { return "Level" + std::to_string(sceneNumber); }

int32_t StoredLevel() {
    const int32_t level = Load(keys::CURRENT_LEVEL);
    return level < 1 ? 1 : level;
}

int32_t NextLevel(int32_t level) { return level < std::numeric_limits<int32_t>::max() ? level + 1 : level; }

} // namespace gym
