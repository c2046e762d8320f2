/*
 * Fills a name-to-clip map from a folder in two stages: all files are loaded into a staging list
 * first, and the map is touched only once the last one has succeeded. Lookups hand out raw
 * pointers while the map keeps its share of the ownership.
 */
#include "platform/audio/AudioLibrary.h"

#include "platform/assets/AssetFiles.h"

namespace gym {

namespace fs = std::filesystem;

bool AudioLibrary::LoadFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder.string() + ": no audio folder there";
        return false;
    }
    std::vector<fs::path> files;
    if (!ListAssetFiles(folder, ".wav", files, error)) return false;

    std::vector<std::shared_ptr<const AudioClip>> staged;
    for (const fs::path& file : files) {
        auto clip = AudioClip::Load(file, error);
        if (!clip) return false;
        staged.push_back(std::move(clip));
    }
    // Nothing can be refused from here on, so a failed load leaves the map as it was.
    for (auto& clip : staged) Add(std::move(clip));
    return true;
}

void AudioLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    // A null clip is ignored. `std::move` is only a cast, so Name() still reads a whole clip; the
    // assignment does the moving.
    if (clip) m_clips[clip->Name()] = std::move(clip);
}

// The pointer may dangle once the clip is replaced or cleared, unless someone else shares it.
const AudioClip* AudioLibrary::Find(std::string_view name) const {
    auto it = m_clips.find(name);
    return it == m_clips.end() ? nullptr : it->second.get();
}

std::vector<std::string> AudioLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, clip] : m_clips) names.push_back(name);
    return names;
}

} // namespace gym
