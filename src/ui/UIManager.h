// UIManager: decides which of the level's six views are visible. The main menu until the
// first touch, then the HUD with the joystick; the upgrade shop in place of the joystick while
// the runner stands in the upgrade zone; the win or lose screen at the end of the level.
// Everything here is driven by events.
#pragma once

#include "platform/scene/SceneObject.h"
#include "platform/scene/Singleton.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class UIManager : public Singleton<UIManager> {
public:
    static constexpr std::string_view kTypeName = "UIManager";

    Ref<SceneObject> InGameView;   ///< the HUD
    Ref<SceneObject> MainMenuView; ///< main menu with the level label
    Ref<SceneObject> WinView;      ///< win screen with its button
    Ref<SceneObject> LoseView;     ///< lose screen with its button
    Ref<SceneObject> JoystickView; ///< the virtual joystick that steers the runner
    Ref<SceneObject> UpgradeView;  ///< the upgrade shop

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;

    void StartGame();
    void RestartGame();
    void LevelSuccessHandler();
    void LevelFailHandler();
    void ShowUpgradeView();
    void HideUpgradeView();
    void CollectWhileHidden(Vec3 pos);

private:
    Sequence LevelSuccess();
    Sequence LevelFail();
};

// MainMenuViewManager: the main menu's level label, and the tap anywhere that starts the game.
class MainMenuViewManager : public ComponentOf<MainMenuViewManager> {
public:
    static constexpr std::string_view kTypeName = "MainMenuViewManager";

    Ref<class UiText> currentLevel; ///< shows "LEVEL " and the level number

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnFrame() override;
};

// The win screen's button leaves for the next level.
class WinViewManager : public ComponentOf<WinViewManager> {
public:
    static constexpr std::string_view kTypeName = "WinViewManager";
    void                              Describe(FieldVisitor& v) override;
    void                              RestartGame();
};

// The lose screen's button plays the level again.
class LoseViewManager : public ComponentOf<LoseViewManager> {
public:
    static constexpr std::string_view kTypeName = "LoseViewManager";
    void                              Describe(FieldVisitor& v) override;
    void                              RestartGame();
};

} // namespace gym
