// SettingsStore: where stored settings live. Whole numbers (32-bit, signed) under text keys,
// read with a default, written, and made durable by an explicit save. Game code reaches the
// current store through the StoredSettings facade; main owns the store itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gym {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The value last set under the key, saved or not; none when the key was never written.
    virtual std::optional<int32_t> Find(std::string_view key) const         = 0;
    virtual void                   Set(std::string_view key, int32_t value) = 0;
    // Makes every value set so far durable, all or nothing. False on failure (the store
    // logs why, naming its file); the values stay set and a later save tries again.
    virtual bool Save() = 0;
    // Folds what the saves so far wrote beside the file into the file itself and flushes it to
    // the disk. It takes milliseconds, so it is called where nobody waits on a frame (a level's
    // load, the game paused or sent to the background), never inside a save; it changes no value.
    virtual void Settle() {}
    // Why values set are not reaching durable storage now (the open or the last save failed);
    // empty while saving works. Frontends show it as a small notice.
    virtual const std::string& SaveProblem() const {
        static const std::string none;
        return none;
    }
};

} // namespace gym
