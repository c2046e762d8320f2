#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameHost.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Button.h"
#include "ui/UIManager.h"

namespace gym {
namespace {

// Every level scene holds one UIManager with its six views, and every button of the level
// resolves its binding.
TEST(LevelUi, EveryLevelHoldsOneUIManagerWithItsSixViews) {
    MemorySettingsStore store;
    StoredSettings::Use(&store);
    {
        GameHost    host;
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        for (int n = 1; n <= 10; ++n) {
            const std::string name = "Level" + std::to_string(n);
            ASSERT_TRUE(host.GetEngine().LoadSceneNow(name)) << host.GetEngine().LastLoadError();
            std::vector<UIManager*> managers;
            FindAllComponents<UIManager>(managers);
            ASSERT_EQ(managers.size(), 1u) << name;
            const UIManager& ui = *managers.front();
            for (const Ref<SceneObject>* view : {&ui.InGameView, &ui.MainMenuView, &ui.WinView, &ui.LoseView,
                                                 &ui.JoystickView, &ui.UpgradeView}) {
                EXPECT_TRUE(view->Get()) << name;
            }
            std::vector<Button*> buttons;
            FindAllComponents<Button>(buttons);
            for (const Button* b : buttons) EXPECT_EQ(b->CheckBinding(), "") << name << " " << b->Object().Path();
        }
    }
    StoredSettings::Use(nullptr);
}

} // namespace
} // namespace gym
