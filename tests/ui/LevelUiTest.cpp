/*
 * Loads the game's own assets through GameHost and checks the user interface the levels really
 * hold, rather than one built in code. The first test walks the ten level scenes and checks their
 * views and button bindings. The second turns on every view of Level1 at once and lays it out
 * again for several window sizes, comparing the resulting rectangles. In both, the settings store
 * is declared ahead of the host's block, so the host that uses it is gone first.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "platform/input/Input.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "ui/UIManager.h"

namespace gym {
namespace {

// Every level scene holds one UIManager with its six views, and every button of the level
// resolves its binding.
TEST(LevelUi, EveryLevelHoldsOneUIManagerWithItsSixViews) {
    MemorySettingsStore store;
    {
        GameHost host;
        host.Parts().settings.Use(&store);
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        for (int n = 1; n <= 10; ++n) {
            const std::string name = "Level" + std::to_string(n);
            // The ten scenes are loaded one after another in the same host, so exactly one
            // UIManager per level also means that none is left over from the level before.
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
            ui.Object().GetAllInChildren<Button>(buttons, true);
            EXPECT_EQ(buttons.size(), 14u)
                << name << ": nine buy buttons, close, win, lose, the sound switch and pause";
            for (const Button* b : buttons)
                EXPECT_EQ(b->CheckBinding(), "") << name << " " << b->Object().Path();
        }
    }
}

// Every view of the UI template, shown at once, lies inside the window of a phone held
// upright, of a taller phone and of a wide desktop window, and the shop's cards do not overlap.
TEST(LevelUi, TheViewsFitPhonesAndWideWindows) {
    MemorySettingsStore store;
    {
        GameHost host;
        host.Parts().settings.Use(&store);
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        Engine& engine = host.GetEngine();
        ASSERT_TRUE(engine.LoadSceneNow("Level1"));
        engine.Step();
        SceneObject* ui = FindComponent<UIManager>() ? &FindComponent<UIManager>()->Object() : nullptr;
        ASSERT_NE(ui, nullptr);
        // Normally only some views are visible at a time; switching them all on lets one layout
        // pass cover every one.
        for (size_t i = 0; i < ui->ChildCount(); ++i) ui->Child(i)->SetActive(true);
        for (const Vec2 window : {Vec2(1080, 1920), Vec2(1080, 2400), Vec2(1920, 1080), Vec2(720, 1280)}) {
            // The size has to be set before the frame and the layout below, since the rectangles
            // read afterwards depend on it.
            Input::ScriptWindowSize(window);
            engine.Step();
            host.Ui().Layout();
            std::vector<PixelRect> cards;
            for (const UiElement& e : host.Ui().Elements()) {
                const SceneObject* o = e.object.Get();
                if (!o || !o->IsDescendantOf(*ui)) continue;
                // The win screen's confetti fall in from above the top, on purpose.
                if (o->Parent() && o->Parent()->Name() == "Confetti") continue;
                const PixelRect r = e.rect;
                // Half a pixel of slack on each side lets rounding in the layout pass.
                EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= window.x + 0.5f &&
                            r.max.y <= window.y + 0.5f)
                    << o->Path() << " at " << window.x << "x" << window.y;
                // A card is recognised by its place: a direct child of Panel that has a Buy child
                // of its own.
                if (o->Parent() && o->Parent()->Name() == "Panel" && o->FindChild("Buy")) cards.push_back(r);
            }
            // Without this check an empty list would pass the overlap test below, which would then
            // compare nothing.
            ASSERT_EQ(cards.size(), 9u);
            // Starting b at a + 1 compares each pair once, which is 36 pairs for nine cards.
            for (size_t a = 0; a < cards.size(); ++a) {
                for (size_t b = a + 1; b < cards.size(); ++b) {
                    // Two rectangles are apart if one ends before the other begins on at least one
                    // axis. Cards that merely share an edge count as apart.
                    const bool apart = cards[a].max.x <= cards[b].min.x || cards[b].max.x <= cards[a].min.x ||
                                       cards[a].max.y <= cards[b].min.y || cards[b].max.y <= cards[a].min.y;
                    EXPECT_TRUE(apart)
                        << "cards " << a << " and " << b << " at " << window.x << "x" << window.y;
                }
            }
        }
    }
}

} // namespace
} // namespace gym
