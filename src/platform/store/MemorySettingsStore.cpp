/*
 * Keeps settings in an ordered map whose transparent comparator accepts a string_view, so a
 * std::string is built just for a key not yet present.
 */
#include "platform/store/MemorySettingsStore.h"

namespace gym {

std::optional<int32_t> MemorySettingsStore::Find(std::string_view key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

void MemorySettingsStore::Set(std::string_view key, int32_t value) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
}

} // namespace gym
