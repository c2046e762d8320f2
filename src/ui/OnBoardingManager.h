// OnBoardingManager: the tutorial of the first play. At level start it hides the places the
// player has yet to discover (the supply zones, the upgrade zone, a machine placeholder) and
// the arrows that have done their job; from then on it shows and hides them as the components
// that see the player's progress raise the tutorial's events, and asks the camera for a short
// help view of each place it reveals. Its progress is the ten stored help flags, never reset.
#pragma once

#include "platform/scene/Singleton.h"

namespace gym {

class OnBoardingManager : public Singleton<OnBoardingManager> {
public:
    static constexpr std::string_view kTypeName = "OnBoardingManager";

    Ref<SceneObject> drinkzone;            ///< the drink supply zone
    Ref<SceneObject> drinkzonearrow;       ///< the arrow pointing at it
    Ref<SceneObject> waterzone;            ///< the water supply zone
    Ref<SceneObject> waterzonearrow;       ///< the arrow pointing at it
    Ref<SceneObject> treadmillzonearrow;   ///< the arrow pointing at the treadmill
    Ref<SceneObject> moneyarrow;           ///< the arrow pointing at a machine's money
    Ref<SceneObject> upgradezone;          ///< the zone that opens the upgrade shop
    Ref<SceneObject> upgradezonearrow;     ///< the arrow pointing at it
    Ref<SceneObject> treadmillplaceholder; ///< the machine pay-in placeholder revealed
    Ref<SceneObject> placeholderarrow;     ///< the arrow pointing at it

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;

    void ShowDrinkZone();
    void HideDrinkZoneArrow();
    void ShowWaterZone();
    void HideWaterZoneArrow();
    void ShowTreadmillZoneArrow();
    void HideTreadmillZoneArrow();
    void ShowMoneyArrow();
    void HideMoneyArrow();
    void ShowUpgradeZone();
    void HideUpgradeZoneArrow();
    void ShowPlaceholderZone();
    void HidePlaceholderZoneArrow();
};

} // namespace gym
