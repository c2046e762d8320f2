/*
 * Holds the balance rules as free functions with no state of their own; the store is the only
 * thing they change.
 */
#include "ui/StoredProgress.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/StoredKeys.h"
#include "platform/log/Log.h"

namespace gym {

int32_t LoadBalance() {
    const int32_t stored = Load(keys::BALANCE);
    if (stored >= 0) return stored;
    Log::Error("[InGameViewManager] stored \"BALANCE\" is " + std::to_string(stored) +
               ", below 0: the balance starts at 0");
    Store(keys::BALANCE, 0);
    return 0;
}

int32_t AddToBalance(int32_t balance, int64_t delta) {
    // Summed in 64 bits so the clamp sees the true result: 2147483640 plus 10 gives 2147483647
    // instead of wrapping.
    const int64_t sum = static_cast<int64_t>(balance) + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

int32_t CoinValue(int32_t level) { return level == 1 ? 10 : 5; }

void CreditStoredBalance(int32_t level) {
    // LoadBalance repairs a negative value first, so a stored -5 in level 1 ends as 10.
    Store(keys::BALANCE, AddToBalance(LoadBalance(), CoinValue(level)));
}

} // namespace gym
