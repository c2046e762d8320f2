// The component types of the game flow, the boot loader and the sound cues, made known to scene data by the
// composition root.
#pragma once

namespace gym {

void RegisterCoreComponents();

} // namespace gym
