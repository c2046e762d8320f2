#include "core/LevelRule.h"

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
    if (level <= 10) return level;
    // The draw happens whether or not it is used, so a seeded run stays the same either way.
    const int32_t drawn  = Random::Range(5, 11);
    const int32_t stored = Load(keys::LAST_RANDOM_LEVEL);
    if (stored == 1) {
        Store(keys::LAST_RANDOM_LEVEL, drawn);
        return drawn;
    }
    if (stored < 5 || stored > 10) {
        Log::Error("stored LAST_RANDOM_LEVEL " + std::to_string(stored) +
                   " is not a scene from 5 to 10; drawing a new one");
        Store(keys::LAST_RANDOM_LEVEL, drawn);
        return drawn;
    }
    return stored;
}

std::string LevelSceneName(int32_t sceneNumber) { return "Level" + std::to_string(sceneNumber); }

} // namespace gym
