// AudioLibrary: the loaded sound clips by name (a clip's name is its file name without
// ".wav"). A folder with a broken file is refused whole: the library keeps what it had.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace gym {

class AudioLibrary {
public:
    // Loads every *.wav file of the folder. On the first broken file: false, `error` names
    // the file and the problem, and nothing of the folder is added.
    bool LoadFolder(const std::filesystem::path& folder, std::string& error);
    // Adds a clip, replacing one of the same name.
    void Add(std::shared_ptr<const AudioClip> clip);

    const AudioClip*         Find(std::string_view name) const;
    size_t                   Count() const { return m_clips.size(); }
    std::vector<std::string> Names() const;
    void                     Clear() { m_clips.clear(); }

private:
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> m_clips;
};

} // namespace gym
