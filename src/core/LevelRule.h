// The level rule: which level scene a level number opens. Levels 1 to 10 have scenes of their
// own; above 10 one scene number from 5 to 10 is drawn once, stored and replayed.
#pragma once

#include <cstdint>
#include <string>

namespace gym {

inline constexpr int32_t kLevelScenes     = 10; // "Level1" ... "Level10" exist
inline constexpr int32_t kFirstReplayed   = 5;  // levels above 10 replay one of 5..10
inline constexpr char    kBootSceneName[] = "Boot";

// The scene number for `level`; above 10 this may draw and store "LAST_RANDOM_LEVEL".
int32_t LevelSceneNumber(int32_t level);
// "Level" followed by the number in plain decimal.
std::string LevelSceneName(int32_t sceneNumber);
// The stored level number as the game plays it: below 1 (never written by the game) is 1.
int32_t StoredLevel();
// The level after `level`; held at the largest 32-bit number instead of wrapping.
int32_t NextLevel(int32_t level);

} // namespace gym
