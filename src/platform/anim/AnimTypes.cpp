/*
 * Registers the animation components with ComponentTypes; a new one needs its line here.
 */
#include "platform/anim/AnimTypes.h"

namespace gym {

void RegisterAnimComponents() {
    ComponentTypes::Register<Animator>();
    ComponentTypes::Register<SkinnedMesh>();
    ComponentTypes::Register<ArmRig>();
}

} // namespace gym
