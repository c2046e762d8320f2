#include "ui/UIManager.h"

#include <string>

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/LevelRule.h"
#include "core/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/scene/Listeners.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "ui/StoredProgress.h"

namespace gym {

namespace {

void Show(const Ref<SceneObject>& view, bool visible) {
    if (SceneObject* o = view.Get()) o->SetActive(visible);
}

} // namespace

void UIManager::Describe(FieldVisitor& v) {
    v.Field("InGameView", InGameView);
    v.Field("MainMenuView", MainMenuView);
    v.Field("WinView", WinView);
    v.Field("LoseView", LoseView);
    v.Field("JoystickView", JoystickView);
    v.Field("UpgradeView", UpgradeView);
}

void UIManager::Listen(Listeners& l) {
    l.On<&UIManager::StartGame>(EventManager::OnGameStart());
    l.On<&UIManager::RestartGame>(EventManager::OnGameRestart());
    l.On<&UIManager::LevelSuccessHandler>(EventManager::OnLevelSuccess());
    l.On<&UIManager::LevelFailHandler>(EventManager::OnLevelFail());
    l.On<&UIManager::ShowUpgradeView>(EventManager::OnShowUpgradeView());
    l.On<&UIManager::HideUpgradeView>(EventManager::OnHideUpgradeView());
    l.On<&UIManager::CollectWhileHidden>(EventManager::OnCollectMoney());
}

// The HUD counts the money it sees collected; while it is hidden (the cashier collects behind
// the main menu or the win screen) nobody would, so the pile goes to the stored balance, which
// the HUD reads when it starts.
void UIManager::CollectWhileHidden(Vec3) {
    const SceneObject* hud = InGameView.Get();
    if (hud && hud->ActiveInHierarchy()) return;
    CreditStoredBalance(StoredLevel());
}

void UIManager::OnStart() {
    Show(InGameView, false);
    Show(WinView, false);
    Show(LoseView, false);
    Show(UpgradeView, false);
    Show(JoystickView, true);
    Show(MainMenuView, true);
}

void UIManager::StartGame() {
    Show(MainMenuView, false);
    Show(InGameView, true);
}

void UIManager::RestartGame() {
    if (GameManager* game = GameManager::Instance()) game->GameRestart();
}

void UIManager::ShowUpgradeView() {
    Show(JoystickView, false);
    Show(UpgradeView, true);
}

void UIManager::HideUpgradeView() {
    Show(UpgradeView, false);
    // A finger still on the joystick must not keep the runner walking once the shop closes.
    if (SceneObject* view = JoystickView.Get()) {
        if (Joystick* stick = view->GetInChildren<Joystick>(true)) stick->Stop();
    }
    Show(JoystickView, true);
}

void UIManager::LevelSuccessHandler() { StartSequence(*this, LevelSuccess()); }

void UIManager::LevelFailHandler() { StartSequence(*this, LevelFail()); }

Sequence UIManager::LevelSuccess() {
    Store(keys::LEVEL_FAIL, 0);
    Show(JoystickView, false);
    co_await Wait(2.0);
    Show(InGameView, false);
    Show(WinView, true);
}

Sequence UIManager::LevelFail() {
    Store(keys::LEVEL_FAIL, 1);
    Show(InGameView, false); // the joystick stays
    co_await Wait(2.0);
    Show(LoseView, true);
}

void MainMenuViewManager::Describe(FieldVisitor& v) { v.Field("currentLevel", currentLevel); }

void MainMenuViewManager::OnStart() {
    if (UiText* label = currentLevel.Get()) label->SetText("LEVEL " + std::to_string(StoredLevel()));
}

void MainMenuViewManager::OnFrame() {
    // The raise hides the main menu, so the game starts once. A press on one of the menu's
    // buttons (the sound switch) is that button's, not a start.
    const PointerState& pointer = Input::Of(*this).pointer;
    if (!pointer.wentDown) return;
    const UiSystem*    ui     = PlayingSystem<UiSystem>();
    const SceneObject* target = ui ? ui->TargetAt(pointer.position) : nullptr;
    if (target && target->Get<Button>()) return;
    EventManager::OnGameStart().Raise();
}

void WinViewManager::Describe(FieldVisitor& v) { v.Op<&WinViewManager::RestartGame>("RestartGame"); }
void WinViewManager::RestartGame() { EventManager::OnGameRestart().Raise(); }

void LoseViewManager::Describe(FieldVisitor& v) { v.Op<&LoseViewManager::RestartGame>("RestartGame"); }
void LoseViewManager::RestartGame() { EventManager::OnGameRestart().Raise(); }

} // namespace gym
