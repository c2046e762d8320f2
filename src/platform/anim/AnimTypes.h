// The animation subsystem's public face: its components and the system that runs them.
#pragma once

#include "platform/anim/AnimationGraph.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ArmRig.h"
#include "platform/anim/SkinnedMesh.h"

namespace gym {

// Makes Animator, SkinnedMesh and ArmRig known to scene files.
void RegisterAnimComponents();

} // namespace gym
