/*
 * Turns the stored level number into a scene name at creation, then loads that scene and passes
 * the load's progress to the bar each frame until it is done. OnStart relies on the levelName that
 * OnCreate has set.
 */
#include "core/AutoLoading.h"

#include "core/LevelRule.h"
#include "core/StoredKeys.h"
#include "platform/ui/UiTypes.h"

namespace gym {

void AutoLoading::Describe(FieldVisitor& v) {
    v.Field("slider", slider);
    v.State("canvas", canvas);
    v.State("operation", loading);
    v.State("currentLevel", currentLevel);
    v.State("levelName", levelName);
}

void AutoLoading::OnCreate() {
    if (UiCanvas* found = Object().GetInChildren<UiCanvas>(true)) {
        canvas = Ref<SceneObject>(found->Object());
        // Hiding the loader's own object would switch the loader off with it.
        if (&found->Object() != &Object()) found->Object().SetActive(false);
    }
    currentLevel = Load(keys::CURRENT_LEVEL);
    levelName    = LevelSceneName(LevelSceneNumber(currentLevel));
    if (Engine* engine = Engine::Current()) engine->LoadScene(levelName);
}

void AutoLoading::OnStart() { LoadScene(levelName); }

void AutoLoading::LoadScene(const std::string& sceneName) {
    UpdateProgressUI(0.0f);
    if (SceneObject* screen = canvas.Get()) screen->SetActive(true);
    StartSequence(*this, BeginLoad(sceneName));
}

void AutoLoading::UpdateProgressUI(float progress) {
    if (ProgressBar* bar = slider.Get()) bar->SetValue(progress);
}

// The name is taken by value so that the coroutine keeps its own copy; a reference could dangle
// once the caller returns.
Sequence AutoLoading::BeginLoad(std::string sceneName) {
    Engine* engine = Engine::Current();
    if (!engine) co_return;
    operation = engine->LoadSceneAsync(sceneName);
    loading   = "running";
    for (;;) {
        // Read before the bar is updated, so the last pass still shows the final progress before
        // the screen is hidden. A load already done on the first pass ends without waiting a
        // frame.
        const bool done = operation->done;
        UpdateProgressUI(operation->progress);
        if (done) {
            if (SceneObject* screen = canvas.Get()) screen->SetActive(false);
            operation.reset();
            loading = "none";
            co_return;
        }
        co_await NextFrame();
    }
}

} // namespace gym
