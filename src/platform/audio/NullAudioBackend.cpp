/*
 * Records plays instead of sounding them. Each Play updates this backend's own counts by clip and
 * by label, then notifies an observer that all instances share. Reset clears the counts but leaves
 * the observer in place.
 */
#include "platform/audio/NullAudioBackend.h"

#include "platform/audio/AudioClip.h"

namespace gym {

namespace {
// A function-local static is built on first use, so setting an observer does not depend on the
// initialisation order of other globals.
NullAudioBackend::Observer& ObserverSlot() {
    static NullAudioBackend::Observer observer;
    return observer;
}

void Count(std::map<std::string, int, std::less<>>& counts, std::string_view key) {
    // The transparent comparison finds an existing key without building a string; only a new key
    // allocates one.
    auto it = counts.find(key);
    if (it == counts.end()) it = counts.emplace(std::string(key), 0).first;
    ++it->second;
}
} // namespace

void NullAudioBackend::SetObserver(Observer observer) { ObserverSlot() = std::move(observer); }

void NullAudioBackend::Play(const AudioClip& clip, float volume, std::string_view label) {
    // Counting comes before the observer call, so an observer that reads the counts finds this
    // play included.
    Count(m_byClip, clip.Name());
    Count(m_byLabel, label);
    ++m_total;
    m_lastVolume = volume;
    // A copy: the observer may replace itself.
    if (Observer observer = ObserverSlot()) observer(label);
}

// Looks up without inserting, so asking about a clip never played gives 0 and adds no entry.
int NullAudioBackend::PlayCount(std::string_view clipName) const {
    auto it = m_byClip.find(clipName);
    return it == m_byClip.end() ? 0 : it->second;
}

int NullAudioBackend::LabelCount(std::string_view label) const {
    auto it = m_byLabel.find(label);
    return it == m_byLabel.end() ? 0 : it->second;
}

void NullAudioBackend::Reset() {
    m_byClip.clear();
    m_byLabel.clear();
    m_total      = 0;
    m_lastVolume = 0.0f;
}

} // namespace gym
