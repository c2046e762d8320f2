// The component types of the game flow and the boot loader, made known to scene data by the composition root.
#pragma once

namespace gym {

void RegisterCoreComponents();

} // namespace gym
