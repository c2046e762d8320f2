// StoredKeys: the one catalogue of every stored key the game uses, with the default every
// reader passes. Existing installs hold these keys: names and values never change.
//
// A purchase key counts as bought only when it reads exactly 1; a help step fires only while
// its flag reads 0 (ShowHelpOnce).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/events/Event.h"

namespace gym {

struct StoredKey {
    std::string_view name;
    int32_t          defaultValue;
};

namespace keys {

// Level and money.
inline constexpr StoredKey CURRENT_LEVEL{"CURRENT_LEVEL", 1}; ///< level number, 1 and up
inline constexpr StoredKey LAST_RANDOM_LEVEL{"LAST_RANDOM_LEVEL",
                                             1}; ///< scene replayed above level 10 (5..10); 1: none yet
inline constexpr StoredKey ACTIVATED_ZONES{"ACTIVATED_ZONES", 0}; ///< zones bought in this level
inline constexpr StoredKey BALANCE{"BALANCE", 0};                 ///< money balance

// Paid work in the area being built (the newest zone piece, or the starting area before any
// zone is bought), so that a relaunch rebuilds it as it was: which of its machine and fridge
// spots are bought (bit i for its i-th spot in scene order), and what has been paid into each
// spot still open, the zone spot and the exit. Cleared when the next zone is bought (the exit's
// on a level success).
inline constexpr int32_t   kKeptSpots = 4; ///< machine and fridge spots of one area that are kept
inline constexpr StoredKey BOUGHT_SPOTS{"BOUGHT_SPOTS", 0};
inline constexpr StoredKey SPOT1_PAID{"SPOT1_PAID", 0};
inline constexpr StoredKey SPOT2_PAID{"SPOT2_PAID", 0};
inline constexpr StoredKey SPOT3_PAID{"SPOT3_PAID", 0};
inline constexpr StoredKey SPOT4_PAID{"SPOT4_PAID", 0};
inline constexpr std::array<StoredKey, kKeptSpots> kSpotPaid = {SPOT1_PAID, SPOT2_PAID, SPOT3_PAID,
                                                                SPOT4_PAID};
inline constexpr StoredKey ZONE_PAID{"ZONE_PAID", 0}; ///< paid into the zone spot now open
inline constexpr StoredKey EXIT_PAID{"EXIT_PAID", 0}; ///< paid into the exit

// Purchases of the upgrade shop: 0 not bought, 1 bought.
inline constexpr StoredKey CASHIER{"CASHIER", 0};
inline constexpr StoredKey ASSISSANT1{"ASSISSANT1", 0};
inline constexpr StoredKey ASSISSANT2{"ASSISSANT2", 0};
inline constexpr StoredKey ASSISSANT3{"ASSISSANT3", 0};
inline constexpr StoredKey YOURCAPACITY{"YOURCAPACITY", 0};
inline constexpr StoredKey CHARGESPEED{"CHARGESPEED", 0};
inline constexpr StoredKey ASSISSTANTCAPACITY{"ASSISSTANTCAPACITY", 0};
inline constexpr StoredKey ASSISSTANTCHARGESPEED{"ASSISSTANTCHARGESPEED", 0};
inline constexpr StoredKey VIPCLIENT{"VIPCLIENT", 0};

// Outcome record: 1 after a failure, 0 after a success; never read.
inline constexpr StoredKey LEVEL_FAIL{"LEVEL_FAIL", 0};

// One-time help flags: 0 not yet, 1 done. Never reset.
inline constexpr StoredKey IS_DRINK_HELP_SHOWN{"IS_DRINK_HELP_SHOWN", 0};
inline constexpr StoredKey IS_DRINK_ARROW_HELP_SHOWN{"IS_DRINK_ARROW_HELP_SHOWN", 0};
inline constexpr StoredKey IS_WATER_HELP_SHOWN{"IS_WATER_HELP_SHOWN", 0};
inline constexpr StoredKey IS_WATER_ARROW_HELP_SHOWN{"IS_WATER_ARROW_HELP_SHOWN", 0};
inline constexpr StoredKey IS_UPGRADE_HELP_SHOWN{"IS_UPGRADE_HELP_SHOWN", 0};
inline constexpr StoredKey IS_UPGRADE_ARROW_HELP_SHOWN{"IS_UPGRADE_ARROW_HELP_SHOWN", 0};
inline constexpr StoredKey IS_PLACEHOLDER_HELP_SHOWN{"IS_PLACEHOLDER_HELP_SHOWN", 0};
inline constexpr StoredKey IS_PLACEHOLDER_ARROW_HELP_SHOWN{"IS_PLACEHOLDER_ARROW_HELP_SHOWN", 0};
inline constexpr StoredKey IS_TREADMILL_ARROW_HELP_SHOWN{"IS_TREADMILL_ARROW_HELP_SHOWN", 0};
inline constexpr StoredKey IS_MONEY_HELP_SHOWN{"IS_MONEY_HELP_SHOWN", 0};

// Settings. Sound: 1 on, 0 off (any other value reads as on).
inline constexpr StoredKey SOUND_ON{"SOUND_ON", 1};

// The keys a level success sets back to 0 (CURRENT_LEVEL to the next level), in the order
// they are written; one save follows.
inline constexpr std::array<StoredKey, 19> kLevelResetKeys = {
    ACTIVATED_ZONES, CURRENT_LEVEL, CASHIER,      ASSISSANT1,         ASSISSANT2,
    ASSISSANT3,      YOURCAPACITY,  CHARGESPEED,  ASSISSTANTCAPACITY, ASSISSTANTCHARGESPEED,
    VIPCLIENT,       BALANCE,       BOUGHT_SPOTS, SPOT1_PAID,         SPOT2_PAID,
    SPOT3_PAID,      SPOT4_PAID,    ZONE_PAID,    EXIT_PAID};

inline constexpr std::array<StoredKey, 32> kAll = {CURRENT_LEVEL,
                                                   LAST_RANDOM_LEVEL,
                                                   ACTIVATED_ZONES,
                                                   BALANCE,
                                                   BOUGHT_SPOTS,
                                                   SPOT1_PAID,
                                                   SPOT2_PAID,
                                                   SPOT3_PAID,
                                                   SPOT4_PAID,
                                                   ZONE_PAID,
                                                   EXIT_PAID,
                                                   CASHIER,
                                                   ASSISSANT1,
                                                   ASSISSANT2,
                                                   ASSISSANT3,
                                                   YOURCAPACITY,
                                                   CHARGESPEED,
                                                   ASSISSTANTCAPACITY,
                                                   ASSISSTANTCHARGESPEED,
                                                   VIPCLIENT,
                                                   LEVEL_FAIL,
                                                   IS_DRINK_HELP_SHOWN,
                                                   IS_DRINK_ARROW_HELP_SHOWN,
                                                   IS_WATER_HELP_SHOWN,
                                                   IS_WATER_ARROW_HELP_SHOWN,
                                                   IS_UPGRADE_HELP_SHOWN,
                                                   IS_UPGRADE_ARROW_HELP_SHOWN,
                                                   IS_PLACEHOLDER_HELP_SHOWN,
                                                   IS_PLACEHOLDER_ARROW_HELP_SHOWN,
                                                   IS_TREADMILL_ARROW_HELP_SHOWN,
                                                   IS_MONEY_HELP_SHOWN,
                                                   SOUND_ON};

} // namespace keys

// Reads the key with its catalogued default.
int32_t Load(const StoredKey& key);
// Writes the key and saves at once.
void Store(const StoredKey& key, int32_t value);
// Reads a key that holds what was paid into a spot of `price`: 0 up to price - 1. A value
// outside (only an edited or damaged store holds one) is taken as the nearest of those, with
// one error line.
int32_t LoadPaid(const StoredKey& key, int32_t price);
// A purchase key reads exactly 1.
bool IsBought(const StoredKey& key);

// The one-time help step: if the flag reads 0, raise `step`, then store 1 and save.
// True when the step fired.
bool ShowHelpOnce(const StoredKey& flag, Event<>& step);

} // namespace gym
