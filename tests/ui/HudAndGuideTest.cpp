// The HUD's level, progress and pause button, touch targets of at least 48 dp, texts over the world
// with a dark edge, world labels that do not show through the screens, and the guide that waits
// for play to begin before it reveals anything.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../TestHost.h"
#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/camera/Camera.h"
#include "platform/events/Event.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"
#include "platform/scene/ObjectPath.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "ui/Guidance.h"
#include "ui/OnBoardingManager.h"
#include "ui/UIManager.h"

namespace gym {
namespace {

class HudAndGuide : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
    }
    Engine&      Game() { return host.GetEngine(); }
    SceneObject* Find(std::string_view path) {
        const UIManager* ui = FindComponent<UIManager>();
        return ui ? FindByPath(ui->Object(), path) : nullptr;
    }
    int  Count(std::string_view name) const { return testHost.Count(name); }
    void Tap() {
        Input::ScriptTap();
        Game().Advance(3);
    }

    GameHost       host;
    test::TestHost testHost{host.Parts(), 1}; // seed 1: the same customers every run
};

// Behind the main menu a customer takes the treadmill, which would reveal a supply zone and
// pan the camera to it: nobody would see either. The step waits, its flag still 0, and runs
// at the tap that starts play.
TEST_F(HudAndGuide, TheGuideWaitsForPlayToBeginBeforeItsFirstReveal) {
    ASSERT_TRUE(Game().LoadSceneNow("Level1")) << Game().LastLoadError();
    const OnBoardingManager* guide = FindComponent<OnBoardingManager>();
    ASSERT_NE(guide, nullptr);
    Game().Advance(60 * 40); // forty seconds at the menu: the first customer is at the treadmill
    const SceneObject* water = guide->waterzone.Get();
    const SceneObject* drink = guide->drinkzone.Get();
    ASSERT_TRUE(water && drink);
    EXPECT_EQ(Load(keys::IS_WATER_HELP_SHOWN) + Load(keys::IS_DRINK_HELP_SHOWN), 0);
    EXPECT_FALSE(water->ActiveSelf() || drink->ActiveSelf());
    EXPECT_EQ(Count("OnShowHelp"), 0);
    EXPECT_EQ(Count("OnShowWaterZone") + Count("OnShowDrinkZone"), 0);

    Tap();
    EXPECT_EQ(Count("OnShowHelp"), 1);
    EXPECT_EQ(Load(keys::IS_WATER_HELP_SHOWN) + Load(keys::IS_DRINK_HELP_SHOWN), 1);
    EXPECT_TRUE(water->ActiveSelf() || drink->ActiveSelf());
    // The arrow of the revealed zone points at it: the player has something to follow.
    const SceneObject* arrow =
        water->ActiveSelf() ? guide->waterzonearrow.Get() : guide->drinkzonearrow.Get();
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->ActiveInHierarchy());
    for (const test::RaisedEvent& e : testHost.events) {
        if (e.name == "OnShowHelp") {
            EXPECT_GE(e.frame, 60u * 40u) << "a help view before the tap";
        }
    }
}

// The HUD shows the level number, a progress bar and a pause button; the button asks the
// frontend for its pause screen.
TEST_F(HudAndGuide, TheHudShowsTheLevelAndItsPauseButtonAsksForThePause) {
    Store(keys::CURRENT_LEVEL, 3);
    ASSERT_TRUE(Game().LoadSceneNow("Level3")) << Game().LastLoadError();
    Game().Advance(2);
    Tap();
    const SceneObject* level = Find("InGameView/Status/Level");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->Get<UiText>(), nullptr);
    EXPECT_EQ(level->Get<UiText>()->text, "LEVEL 3");
    const SceneObject* bar = Find("InGameView/Status/Bar");
    ASSERT_TRUE(bar && bar->Get<ProgressBar>());
    EXPECT_TRUE(bar->ActiveInHierarchy());
    EXPECT_EQ(bar->Get<ProgressBar>()->Value(), 0.0f); // nothing bought yet

    SceneObject* pause = Find("InGameView/Pause");
    ASSERT_TRUE(pause && pause->Get<Button>());
    EXPECT_FALSE(Game().TakePauseRequest());
    Input::ScriptTap(host.Ui().DrawnCentre(*pause));
    Game().Advance(2);
    EXPECT_TRUE(Game().TakePauseRequest()) << "the tap on the pause button asked for no pause";
    EXPECT_FALSE(Game().TakePauseRequest()) << "one tap, one request";
}

// A new player sees "drag to move" until the runner first moves, and a pointer at the screen's
// edge while the place the guide points at is off screen.
TEST_F(HudAndGuide, TheHandShowsUntilTheFirstMoveAndThePointerLeadsOffScreen) {
    ASSERT_TRUE(Game().LoadSceneNow("Level1")) << Game().LastLoadError();
    Game().Advance(60 * 8); // the first customer waits at the treadmill
    Tap();
    const SceneObject* hint    = Find("InGameView/MoveHint");
    const SceneObject* pointer = Find("InGameView/GuidePointer/Pointer");
    ASSERT_TRUE(hint && pointer);
    EXPECT_TRUE(hint->ActiveInHierarchy());
    Game().Advance(60);
    EXPECT_TRUE(hint->ActiveInHierarchy()) << "no move yet";
    const GuidePointer* guide = FindComponent<GuidePointer>();
    ASSERT_NE(guide, nullptr);
    const SceneObject* target = guide->Target();
    ASSERT_NE(target, nullptr) << "the revealed zone's arrow";
    Game().Advance(120); // the camera is back on the runner
    EXPECT_FALSE(pointer->ActiveSelf()) << "the zone is on screen: no pointer";

    // Far from the zone, the pointer shows at the edge of the screen. An upright screen sees
    // nearly the whole of Level1's hall; a landscape one loses the zone behind the runner's back.
    Input::ScriptWindowSize(Vec2(1280, 720));
    SceneObject* runner = FindWithTag("Player");
    ASSERT_NE(runner, nullptr);
    Input::ScriptJoystick(1.0f, -1.0f);
    Game().Advance(20);
    Input::ScriptJoystick(0.0f, 0.0f);
    Teleport(*runner, Vec3(6.0f, 0.0f, -8.0f));
    Game().Advance(120);
    EXPECT_FALSE(hint->ActiveInHierarchy()) << "gone after the first move";
    const Vec3 seen   = Camera::Main()->WorldToScreen(target->Position());
    const Vec2 window = Input::WindowSize();
    const bool off =
        seen.z <= 0.0f || seen.x < 0.0f || seen.y < 0.0f || seen.x > window.x || seen.y > window.y;
    ASSERT_TRUE(off) << "the walk did not take the zone off screen: " << guide->Target()->Path() << " at "
                     << seen.x << ", " << seen.y << ", " << seen.z << " runner " << runner->Position().x
                     << ", " << runner->Position().z;
    EXPECT_TRUE(pointer->ActiveSelf());
    const Vec2  at   = pointer->Get<UiRect>()->ScreenPosition();
    const float edge = std::min({at.x, at.y, window.x - at.x, window.y - at.y});
    EXPECT_LT(edge, 0.1f * std::min(window.x, window.y)) << "at the screen's edge";
}

// Everything a finger presses is at least 48 dp on its shorter side and lies whole in the
// window, on phones held upright and on their side, and in desktop windows of either shape.
TEST_F(HudAndGuide, EveryTouchTargetIsAtLeast48DpInEveryOrientation) {
    ASSERT_TRUE(Game().LoadSceneNow("Level1"));
    Game().Step();
    SceneObject* ui = &FindComponent<UIManager>()->Object();
    for (size_t i = 0; i < ui->ChildCount(); ++i) ui->Child(i)->SetActive(true);
    for (const Vec2 window : {Vec2(1080, 2340), Vec2(540, 960), Vec2(1080, 1920), Vec2(2340, 1080),
                              Vec2(1280, 720), Vec2(1920, 1080), Vec2(1024, 768), Vec2(1080, 2340)}) {
        Input::ScriptWindowSize(window);
        Game().Step();
        host.Ui().Layout();
        const float least = 48.0f * PixelsPerDp(window);
        int         seen  = 0;
        for (const UiElement& e : host.Ui().Elements()) {
            const SceneObject* o = e.object.Get();
            if (!o || !o->Get<Button>()) continue;
            ++seen;
            const Vec2 size = e.rect.max - e.rect.min;
            EXPECT_GE(std::min(size.x, size.y) + 0.5f, least)
                << o->Path() << " at " << window.x << "x" << window.y << ": " << size.x << "x" << size.y;
            EXPECT_TRUE(e.rect.min.x >= -0.5f && e.rect.min.y >= -0.5f && e.rect.max.x <= window.x + 0.5f &&
                        e.rect.max.y <= window.y + 0.5f)
                << o->Path() << " leaves the " << window.x << "x" << window.y << " window";
        }
        EXPECT_EQ(seen, 14) << "every button is drawn";
    }
}

// A text drawn straight over the world, with no plate under it (an image of its own or of an
// ancestor, at least 30 % opaque), has a dark edge, so that white reads on the light floor and on
// a white request bubble: the HUD's level, the hint, the stack's "MAX", the menu's texts.
TEST_F(HudAndGuide, EveryTextOverTheWorldHasAnOutline) {
    ASSERT_TRUE(Game().LoadSceneNow("Level1"));
    Game().Step();
    // The menu over the HUD (the shop's and end screens' shades hide world labels and are plates).
    for (const char* view : {"MainMenuView", "InGameView"}) Find(view)->SetActive(true);
    // The stack's bar as at a supply zone, full.
    for (const char* path : {"StackBar", "StackBar/Max"}) {
        if (SceneObject* o = FindByPath(*Game().CurrentScene(), path)) o->SetActive(true);
    }
    Game().Step();
    host.Ui().Layout();
    const auto onPlate = [](const SceneObject* o) {
        for (; o; o = o->Parent()) {
            const UiImage* image = o->Get<UiImage>();
            if (image && image->color.w >= 0.3f) return true;
        }
        return false;
    };
    std::vector<std::string> bare;
    for (const UiElement& e : host.Ui().Elements()) {
        const SceneObject* o    = e.object.Get();
        const UiText*      text = o ? o->Get<UiText>() : nullptr;
        if (!text || text->text.empty() || onPlate(o)) continue;
        bare.push_back(o->Path());
        EXPECT_GT(text->outlineWidth, 0.0f) << o->Path() << " \"" << text->text << "\"";
        EXPECT_GT(text->outlineColor.w, 0.5f) << o->Path();
    }
    for (const char* path : {"UI/InGameView/MoveHint/Caption", "UI/InGameView/Status/Level", "StackBar/Max",
                             "UI/MainMenuView/Prompt"})
        EXPECT_NE(std::find(bare.begin(), bare.end(), path), bare.end()) << path << " was not drawn bare";
}

// A customer's request shows over the game, and is left out while the shop or the win screen
// covers the game with its shade; closing the shop brings it back.
TEST_F(HudAndGuide, WorldLabelsDoNotShowThroughTheScreens) {
    ASSERT_TRUE(Game().LoadSceneNow("Level1"));
    Tap();
    Game().Advance(60 * 8); // the first customer waits at the treadmill with its request
    const auto requestsDrawn = [&] {
        host.Ui().Layout();
        int labels = 0, requests = 0;
        for (const UiElement& e : host.Ui().Elements()) {
            const SceneObject* o = e.object.Get();
            labels += e.worldLabel;
            requests += o && o->Name() == "colacanvas";
        }
        return std::pair(labels, requests);
    };
    const auto [labels, requests] = requestsDrawn();
    ASSERT_EQ(requests, 1) << "the waiting customer's request";
    EXPECT_GT(labels, 1);
    EventManager::OnShowUpgradeView().Raise();
    Game().Step();
    EXPECT_EQ(requestsDrawn(), std::pair(0, 0)) << "under the shop";
    EventManager::OnHideUpgradeView().Raise();
    Game().Step();
    EXPECT_EQ(requestsDrawn().second, 1) << "back when the shop closes";
    EventManager::OnLevelSuccess().Raise();
    Game().Advance(150);
    ASSERT_TRUE(Find("WinView")->ActiveInHierarchy());
    EXPECT_EQ(requestsDrawn(), std::pair(0, 0)) << "under the win screen";
}

} // namespace
} // namespace gym
