// The stored values the screens and the HUD start from, read through the key catalogue and
// taken to what the game itself could have written: an edited or damaged store does not leave
// the HUD with a negative balance or the menu with level 0.
#pragma once

#include <cstdint>

namespace gym {

// Stored "CURRENT_LEVEL"; a value below 1 reads as level 1.
int32_t LoadLevelNumber();

// Stored "BALANCE"; a negative value reads as 0, with one error line, and 0 is stored.
int32_t LoadBalance();

// `balance` + `delta`, held within 0 and the largest 32-bit value instead of wrapping.
int32_t AddToBalance(int32_t balance, int64_t delta);

} // namespace gym
