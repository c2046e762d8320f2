// The HUD's balance as stored and as changed: held to what the game itself can produce, so an
// edited or damaged store does not start the HUD below 0 and a long game never wraps around.
#pragma once

#include <cstdint>

namespace gym {

// Stored "BALANCE"; a negative value reads as 0, with one error line, and 0 is stored.
int32_t LoadBalance();

// `balance` + `delta`, held within 0 and the largest 32-bit value instead of wrapping.
int32_t AddToBalance(int32_t balance, int64_t delta);

// What one collected money pile is worth in `level`: 10 in level 1, 5 later.
int32_t CoinValue(int32_t level);

// A pile collected while the HUD is not up (the main menu, the win screen): its value goes
// straight to the stored balance, which the HUD reads when it starts.
void CreditStoredBalance(int32_t level);

} // namespace gym
