// AnimationLibrary: the loaded animation graphs by name (a graph's name is its file name
// without ".json"). A file that fails to load is refused whole: the library keeps what it had.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationGraph.h"

namespace gym {

class AnimationLibrary {
public:
    // Loads every *.json file of the folder, in name order. On the first broken file: false,
    // `error` names the file and the field, and nothing of the folder is added.
    bool LoadFolder(const std::filesystem::path& folder, std::string& error);
    // One file; a graph of the same name is replaced (animators keep the one they hold).
    bool LoadFile(const std::filesystem::path& file, std::string& error);
    // A graph given as text (tests and tools); its name is `fileName` without folder and
    // extension, and `fileName` names it in messages.
    bool AddText(std::string_view fileName, std::string_view text, std::string& error);

    std::shared_ptr<const AnimationGraph> Find(std::string_view name) const;
    bool                                  Has(std::string_view name) const { return Find(name) != nullptr; }
    size_t                                Count() const { return m_graphs.size(); }
    std::vector<std::string>              Names() const;
    void                                  Clear() { m_graphs.clear(); }

private:
    static std::shared_ptr<const AnimationGraph> Read(const std::filesystem::path& file, std::string& error);

    std::map<std::string, std::shared_ptr<const AnimationGraph>, std::less<>> m_graphs;
};

} // namespace gym
