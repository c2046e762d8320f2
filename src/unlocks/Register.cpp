/*
 * Makes the four pay-in spots and the upgrade shop known to the component registry; a new
 * component type of this folder needs its own line here to be registered with them.
 */
#include "unlocks/Register.h"

#include "unlocks/FridgePlaceholderController.h"
#include "unlocks/NextLevelPlaceholder.h"
#include "unlocks/PlaceholderController.h"
#include "unlocks/UpgradeViewManager.h"
#include "unlocks/ZonePlaceholderController.h"

namespace gym {

void RegisterUnlocksComponents() {
    ComponentTypes::Register<PlaceholderController>();
    ComponentTypes::Register<FridgePlaceholderController>();
    ComponentTypes::Register<ZonePlaceholderController>();
    ComponentTypes::Register<NextLevelPlaceholder>();
    ComponentTypes::Register<UpgradeViewManager>();
}

} // namespace gym
