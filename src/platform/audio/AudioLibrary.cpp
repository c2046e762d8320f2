#include "platform/audio/AudioLibrary.h"

#include <algorithm>

namespace gym {

namespace fs = std::filesystem;

bool AudioLibrary::LoadFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder.string() + ": no audio folder there";
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path());
    }
    if (ec) {
        error = folder.string() + ": cannot be listed (" + ec.message() + ")";
        return false;
    }
    std::sort(files.begin(), files.end());

    std::vector<std::shared_ptr<const AudioClip>> staged;
    for (const fs::path& file : files) {
        auto clip = AudioClip::Load(file, error);
        if (!clip) return false;
        staged.push_back(std::move(clip));
    }
    for (auto& clip : staged) Add(std::move(clip));
    return true;
}

void AudioLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    if (clip) m_clips[clip->Name()] = std::move(clip);
}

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
