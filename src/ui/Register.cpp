/*
 * Makes the presentation component types known to ComponentTypes, one call per type; it creates no
 * components.
 */
#include "ui/Register.h"

#include "ui/Billboard.h"
#include "ui/Effects.h"
#include "ui/Guidance.h"
#include "ui/HudStatus.h"
#include "ui/InGameViewManager.h"
#include "ui/OnBoardingManager.h"
#include "ui/ShopCards.h"
#include "ui/SoundToggle.h"
#include "ui/UIManager.h"
#include "ui/WinCelebration.h"

namespace gym {

void RegisterUiComponents() {
    ComponentTypes::Register<SoundToggle>();
    ComponentTypes::Register<UIManager>();
    // The main menu, win and lose views are implemented in UIManager.cpp, so they have no header
    // of their own among the includes. A new component here needs its include and a line in this
    // list.
    ComponentTypes::Register<MainMenuViewManager>();
    ComponentTypes::Register<WinViewManager>();
    ComponentTypes::Register<LoseViewManager>();
    ComponentTypes::Register<InGameViewManager>();
    ComponentTypes::Register<HudStatus>();
    ComponentTypes::Register<ShopCards>();
    ComponentTypes::Register<Effects>();
    ComponentTypes::Register<WinCelebration>();
    ComponentTypes::Register<MoveHint>();
    ComponentTypes::Register<GuidePointer>();
    ComponentTypes::Register<OnBoardingManager>();
    ComponentTypes::Register<Billboard>();
}

} // namespace gym
