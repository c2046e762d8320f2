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

// The keys a level success sets back to 0, in the order they are written.
inline constexpr std::array<StoredKey, 12> kLevelResetKeys = {
    ACTIVATED_ZONES, CURRENT_LEVEL, CASHIER,     ASSISSANT1,         ASSISSANT2,
    ASSISSANT3,      YOURCAPACITY,  CHARGESPEED, ASSISSTANTCAPACITY, ASSISSTANTCHARGESPEED,
    VIPCLIENT,       BALANCE};

inline constexpr std::array<StoredKey, 25> kAll = {CURRENT_LEVEL,
                                                   LAST_RANDOM_LEVEL,
                                                   ACTIVATED_ZONES,
                                                   BALANCE,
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
// A purchase key reads exactly 1.
bool IsBought(const StoredKey& key);

// The one-time help step: if the flag reads 0, raise `step`, then store 1 and save.
// True when the step fired.
bool ShowHelpOnce(const StoredKey& flag, Event<>& step);

} // namespace gym
