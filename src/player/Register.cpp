/*
 * Registers three component types through one free function, so its callers need none of the
 * component headers.
 */
#include "player/Register.h"

#include "player/CameraFollow.h"
#include "player/PlayerController.h"
#include "player/StackManager.h"

namespace gym {

void RegisterPlayerComponents() {
    ComponentTypes::Register<PlayerController>();
    ComponentTypes::Register<StackManager>();
    ComponentTypes::Register<CameraFollow>();
}

} // namespace gym
