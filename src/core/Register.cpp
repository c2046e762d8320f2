/*
 * Registers three core component types, one Register call each, when the composition root calls
 * RegisterCoreComponents.
 */
#include "core/Register.h"

#include "core/AutoLoading.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"

namespace gym {

void RegisterCoreComponents() {
    ComponentTypes::Register<GameManager>();
    ComponentTypes::Register<AutoLoading>();
    ComponentTypes::Register<SoundManager>();
}

} // namespace gym
