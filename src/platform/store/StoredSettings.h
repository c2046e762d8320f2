// StoredSettings: the game's one door to persistent progress. The store reports its own
// problems to the log, so game code checks nothing: a missing key reads as the caller's default.
//
// Each game (its host) keeps a SettingsInUse: which store its progress lives in. The static
// calls of StoredSettings act on the one the engine installs while it runs a frame, a load or
// its teardown (and, between frames, the newest engine's); with no engine, or under an engine
// made without a host, on the process's own, which has no store until one is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/SettingsStore.h"

namespace gym {

class SettingsInUse {
public:
    // Uses `store` (not owned; null: none). The caller keeps it alive until it is replaced
    // or the settings stop using it.
    void           Use(SettingsStore* store);
    SettingsStore* Store() const { return m_store; }

    int32_t Get(std::string_view key, int32_t defaultValue) const {
        return m_store ? m_store->Find(key).value_or(defaultValue) : defaultValue;
    }
    bool Has(std::string_view key) const { return m_store && m_store->Find(key).has_value(); }
    void Set(std::string_view key, int32_t value);
    bool Save();
    // At a moment nobody waits on a frame: see SettingsStore::Settle.
    void Settle();
    // Why progress is not reaching durable storage now; empty while saving works.
    const std::string& SaveProblem() const;

private:
    bool StoreOrReport();

    SettingsStore* m_store           = nullptr;
    bool           m_reportedMissing = false; // a write without a store is said once
};

class StoredSettings {
public:
    // Uses `store` (not owned; null uninstalls it) for the active settings. The caller keeps it
    // alive until it is replaced or uninstalled.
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

    // The settings the calls above act on, and the ones the engine installs (none: the
    // process's own).
    static SettingsInUse& Active();
    static void           Install(SettingsInUse* settings);
    // The process's own settings, used outside any game.
    static SettingsInUse& Process();
};

} // namespace gym
