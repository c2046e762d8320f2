// StoredSettings: the game's one door to persistent progress. Static calls on whichever
// SettingsStore main has installed; the store reports its own problems to the log, so game
// code checks nothing: a missing key reads as the caller's default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/SettingsStore.h"

namespace gym {

class StoredSettings {
public:
    // Installs the current store (not owned; null uninstalls it). The caller keeps it alive
    // until it is replaced or uninstalled.
    static void           Use(SettingsStore* store);
    static SettingsStore* Current();

    static int32_t Get(std::string_view key, int32_t defaultValue);
    static bool    Has(std::string_view key);
    static void    Set(std::string_view key, int32_t value);
    static bool    Save();
    // At a moment nobody waits on a frame: see SettingsStore::Settle.
    static void Settle();
    // Why progress is not reaching durable storage now; empty while saving works. A frontend
    // shows it as a small notice; the store has already said it once in the log.
    static const std::string& SaveProblem();
};

} // namespace gym
