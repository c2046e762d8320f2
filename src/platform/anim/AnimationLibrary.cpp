/*
 * Turns JSON graph files or text into shared, read-only graphs held in a map by name. Files and
 * plain text both end in ParseText, which gives a complete graph or null with an error, and the
 * map is touched only after that has succeeded. Replacing or clearing an entry drops only the
 * library's own reference, so whoever holds a graph keeps it.
 */
#include "platform/anim/AnimationLibrary.h"

#include "platform/assets/AssetFiles.h"

namespace gym {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<const AnimationGraph> ParseText(std::string_view fileName, std::string_view text,
                                                std::string& error) {
    auto graph = std::make_shared<AnimationGraph>();
    // The file's stem becomes the graph's name: "anim/walker.json" gives "walker".
    if (!AnimationGraph::Parse(fs::path(fileName).stem().string(), fileName, text, *graph, error)) {
        return nullptr;
    }
    return graph;
}

} // namespace

std::shared_ptr<const AnimationGraph> AnimationLibrary::Read(const fs::path& file, std::string& error) {
    std::string text;
    if (!ReadAssetFile(file, text, error)) return nullptr;
    return ParseText(file.string(), text, error);
}

bool AnimationLibrary::LoadFolder(const fs::path& folder, std::string& error) {
    std::error_code ec;
    // ListAssetFiles reports a missing folder as success with no files, so this check is what
    // turns a wrong path into an error.
    if (!fs::is_directory(folder, ec)) {
        error = folder.string() + ": no animation folder there";
        return false;
    }
    std::vector<fs::path> files;
    if (!ListAssetFiles(folder, ".json", files, error)) return false;

    // Parsed graphs wait here, so that a fault in a later file leaves the map as it was.
    std::vector<std::shared_ptr<const AnimationGraph>> staged;
    for (const fs::path& file : files) {
        auto graph = Read(file, error);
        if (!graph) return false;
        staged.push_back(std::move(graph));
    }
    // The pointer is handed over inside the assignment, after its name has been read for the key.
    for (auto& graph : staged) m_graphs[graph->Name()] = std::move(graph);
    return true;
}

bool AnimationLibrary::LoadFile(const fs::path& file, std::string& error) {
    auto graph = Read(file, error);
    if (!graph) return false;
    m_graphs[graph->Name()] = std::move(graph);
    return true;
}

bool AnimationLibrary::AddText(std::string_view fileName, std::string_view text, std::string& error) {
    auto graph = ParseText(fileName, text, error);
    if (!graph) return false;
    m_graphs[graph->Name()] = std::move(graph);
    return true;
}

std::shared_ptr<const AnimationGraph> AnimationLibrary::Find(std::string_view name) const {
    auto it = m_graphs.find(name);
    return it == m_graphs.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, graph] : m_graphs) names.push_back(name);
    return names;
}

} // namespace gym
