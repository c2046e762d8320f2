// MemorySettingsStore: stored settings that live only as long as the object; for tests and
// for runs that must leave nothing on disk. Saving always succeeds.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/store/SettingsStore.h"

namespace gym {

class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<int32_t> Find(std::string_view key) const override;
    void                   Set(std::string_view key, int32_t value) override;
    bool                   Save() override { return true; }

private:
    std::map<std::string, int32_t, std::less<>> m_values;
};

} // namespace gym
