#include "core/Register.h"

#include "core/AutoLoading.h"
#include "core/GameManager.h"

namespace gym {

void RegisterCoreComponents() {
    ComponentTypes::Register<GameManager>();
    ComponentTypes::Register<AutoLoading>();
}

} // namespace gym
