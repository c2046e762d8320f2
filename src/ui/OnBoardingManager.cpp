/*
 * Switches tutorial places and arrows on and off in answer to events, after OnStart has set their
 * first state from the stored flags. A show handler activates its objects and then raises the help
 * view event with a point on the floor; a hide handler switches off one arrow. Nothing here writes
 * a flag, so whoever raises the events decides how often a step runs and what is remembered.
 */
#include "ui/OnBoardingManager.h"

#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/scene/Listeners.h"

namespace gym {

namespace {

// An unset or vanished object is skipped, so a scene may leave out some of the tutorial's places.
void SetActive(const Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

// Sends the camera to look at `object` for a moment: the point on the floor below it.
void HelpViewAt(const Ref<SceneObject>& object) {
    const SceneObject* o = object.Get();
    if (!o) return;
    // Height is dropped, so an arrow floating at (3, 2, -4) gives the view point (3, 0, -4).
    const Vec3 at = o->Position();
    EventManager::OnShowHelp().Raise(Vec3(at.x, 0.0f, at.z));
}

} // namespace

void OnBoardingManager::Describe(FieldVisitor& v) {
    v.Field("drinkzone", drinkzone);
    v.Field("drinkzonearrow", drinkzonearrow);
    v.Field("waterzone", waterzone);
    v.Field("waterzonearrow", waterzonearrow);
    v.Field("treadmillzonearrow", treadmillzonearrow);
    v.Field("moneyarrow", moneyarrow);
    v.Field("upgradezone", upgradezone);
    v.Field("upgradezonearrow", upgradezonearrow);
    v.Field("treadmillplaceholder", treadmillplaceholder);
    v.Field("placeholderarrow", placeholderarrow);
}

void OnBoardingManager::Listen(Listeners& l) {
    l.On<&OnBoardingManager::ShowDrinkZone>(EventManager::OnShowDrinkZone());
    l.On<&OnBoardingManager::HideDrinkZoneArrow>(EventManager::OnHideDrinkZoneArrow());
    l.On<&OnBoardingManager::ShowWaterZone>(EventManager::OnShowWaterZone());
    l.On<&OnBoardingManager::HideWaterZoneArrow>(EventManager::OnHideWaterZoneArrow());
    l.On<&OnBoardingManager::ShowTreadmillZoneArrow>(EventManager::OnShowTreadmillArrow());
    l.On<&OnBoardingManager::HideTreadmillZoneArrow>(EventManager::OnHideTreadmillArrow());
    l.On<&OnBoardingManager::ShowMoneyArrow>(EventManager::OnShowMoneyArrow());
    l.On<&OnBoardingManager::HideMoneyArrow>(EventManager::OnHideMoneyArrow());
    l.On<&OnBoardingManager::ShowUpgradeZone>(EventManager::OnShowUpgradeZone());
    l.On<&OnBoardingManager::HideUpgradeZoneArrow>(EventManager::OnHideUpgradeZoneArrow());
    l.On<&OnBoardingManager::ShowPlaceholderZone>(EventManager::OnShowPlaceholderZone());
    l.On<&OnBoardingManager::HidePlaceholderZoneArrow>(EventManager::OnHidePlaceholderArrow());
}

void OnBoardingManager::OnStart() {
    // A place stays hidden while its flag reads 0; an arrow goes only once its flag reads 1.
    // Objects not hidden here keep the state the scene gives them.
    if (Load(keys::IS_DRINK_HELP_SHOWN) == 0) SetActive(drinkzone, false);
    // Place and arrow have separate flags, so a step left halfway resumes: with the place's flag
    // at 1 and the arrow's at 0, neither is hidden at the next start. The arrow flag is compared
    // with 1, the place flag with 0.
    if (Load(keys::IS_DRINK_ARROW_HELP_SHOWN) == 1) SetActive(drinkzonearrow, false);
    if (Load(keys::IS_WATER_HELP_SHOWN) == 0) SetActive(waterzone, false);
    if (Load(keys::IS_WATER_ARROW_HELP_SHOWN) == 1) SetActive(waterzonearrow, false);
    if (Load(keys::IS_UPGRADE_HELP_SHOWN) == 0) SetActive(upgradezone, false);
    if (Load(keys::IS_UPGRADE_ARROW_HELP_SHOWN) == 1) SetActive(upgradezonearrow, false);
    // These two arrows have no flag check, so they begin each start hidden and appear when their
    // events are raised.
    SetActive(treadmillzonearrow, false);
    SetActive(moneyarrow, false);
    if (Load(keys::IS_PLACEHOLDER_HELP_SHOWN) == 0) SetActive(treadmillplaceholder, false);
    if (Load(keys::IS_PLACEHOLDER_ARROW_HELP_SHOWN) == 1) SetActive(placeholderarrow, false);
}

// No flag is tested, so raising the event again would show the arrow and move the camera again.
// The other show handlers work the same way.
void OnBoardingManager::ShowDrinkZone() {
    SetActive(drinkzone, true);
    SetActive(drinkzonearrow, true);
    HelpViewAt(drinkzone);
}

// Hides the arrow for this run; OnStart keeps it hidden later only if its stored flag reads 1 by
// then.
void OnBoardingManager::HideDrinkZoneArrow() { SetActive(drinkzonearrow, false); }

void OnBoardingManager::ShowWaterZone() {
    SetActive(waterzone, true);
    SetActive(waterzonearrow, true);
    HelpViewAt(waterzone);
}

void OnBoardingManager::HideWaterZoneArrow() { SetActive(waterzonearrow, false); }

void OnBoardingManager::ShowTreadmillZoneArrow() {
    SetActive(treadmillzonearrow, true);
    // There is no zone to reveal in this step, so the camera is sent to the arrow itself.
    HelpViewAt(treadmillzonearrow);
}

void OnBoardingManager::HideTreadmillZoneArrow() { SetActive(treadmillzonearrow, false); }

void OnBoardingManager::ShowMoneyArrow() {
    SetActive(moneyarrow, true);
    HelpViewAt(moneyarrow);
}

void OnBoardingManager::HideMoneyArrow() { SetActive(moneyarrow, false); }

// InGameViewManager passes this event to ShowHelpOnce when a landed coin takes the balance above
// 200.
void OnBoardingManager::ShowUpgradeZone() {
    SetActive(upgradezone, true);
    SetActive(upgradezonearrow, true);
    HelpViewAt(upgradezone);
}

void OnBoardingManager::HideUpgradeZoneArrow() { SetActive(upgradezonearrow, false); }

// Reached the same way as the upgrade step, but from a balance above 100, so it normally comes
// first.
void OnBoardingManager::ShowPlaceholderZone() {
    SetActive(treadmillplaceholder, true);
    SetActive(placeholderarrow, true);
    HelpViewAt(treadmillplaceholder);
}

void OnBoardingManager::HidePlaceholderZoneArrow() { SetActive(placeholderarrow, false); }

} // namespace gym
