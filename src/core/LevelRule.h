// The level rule: which level scene a level number opens. Levels 1 to 10 have scenes of their
// own; above 10 one scene number from 5 to 10 is drawn once, stored and replayed.
#pragma once

#include <cstdint>
#include <string>

namespace gym {

// The scene number for `level`; above 10 this may draw and store "LAST_RANDOM_LEVEL".
int32_t LevelSceneNumber(int32_t level);
// "Level" followed by the number in plain decimal.
std::string LevelSceneName(int32_t sceneNumber);

} // namespace gym
