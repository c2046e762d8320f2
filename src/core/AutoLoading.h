// AutoLoading: the boot scene's loader. It picks the level scene by the level rule and loads
// it, showing the loading screen and its progress bar while the load runs.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class ProgressBar;

class AutoLoading : public ComponentOf<AutoLoading> {
public:
    static constexpr std::string_view kTypeName = "AutoLoading";

    Ref<ProgressBar>           slider;           ///< shows the load progress, 0 to 1
    Ref<SceneObject>           canvas;           ///< the loading screen, found when created
    std::shared_ptr<SceneLoad> operation;        ///< the running load
    int32_t                    currentLevel = 1; ///< stored level number
    std::string                levelName;        ///< the level scene to open
    std::string                loading = "none"; ///< how `get` shows `operation`: "running" or "none"

    AutoLoading() = default;
    // A copy starts without the original's load.
    AutoLoading(const AutoLoading& other)
        : ComponentOf<AutoLoading>(other), slider(other.slider), canvas(other.canvas),
          currentLevel(other.currentLevel), levelName(other.levelName) {}
    AutoLoading& operator=(const AutoLoading&) = delete;

    void Describe(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;

    void LoadScene(const std::string& sceneName);
    void UpdateProgressUI(float progress);

private:
    Sequence BeginLoad(std::string sceneName);
};

} // namespace gym
