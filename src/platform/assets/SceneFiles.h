// SceneFiles: the scenes and templates of the assets folder, read from JSON.
//
// Load() reads every template of assets/templates/ into the template library and builds every
// scene of assets/scenes/ once, asleep, to prove it sound; a broken file is refused with one
// message naming the file, the object path and the field, before anything else runs. Each
// scene keeps only the text it was proven sound with: BuildScene() builds a fresh tree from it,
// not yet live, for the engine to adopt, so the levels take no memory until one loads (and a
// file changed after start-up is not seen). A scene may start from a template of scene objects
// (the parts every level shares) and list only its own objects and overrides.
// The format is described in docs/scene-format.md.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"

namespace gym {

class SceneFiles {
public:
    // False with `error` set when any file is broken; the library then holds no template
    // from this folder.
    bool Load(const std::filesystem::path& assetsDir, TemplateLibrary& templates, std::string& error);

    // Loads one more file given as text (tests); `fileName` names it in messages.
    bool AddTemplateText(std::string_view fileName, std::string_view text, TemplateLibrary& templates,
                         std::string& error);
    bool AddSceneText(std::string_view fileName, std::string_view text, TemplateLibrary& templates,
                      std::string& error);

    std::unique_ptr<Scene>   BuildScene(std::string_view name, std::string& error) const;
    bool                     HasScene(std::string_view name) const;
    std::vector<std::string> SceneNames() const;

    // Scene names name a scene of the assets folder and nothing else.
    static bool IsValidSceneName(std::string_view name);

    // A scene as read: its file's text, proven sound against `templates`; every load builds
    // from it again.
    struct SceneSource {
        std::string            file;
        std::string            text;
        const TemplateLibrary* templates = nullptr;
    };
    // A template of scene objects, as read: built anew inside every scene that starts from it,
    // so that its references may name the scene's own objects.
    struct SceneTemplate {
        std::string    file;
        nlohmann::json objects;
    };
    using SceneTemplates = std::map<std::string, SceneTemplate, std::less<>>;

private:
    std::map<std::string, SceneSource, std::less<>> m_scenes;
    SceneTemplates                                  m_sceneTemplates;
};

} // namespace gym
