// The component types of the unlocks folder: the pay-in spots and the upgrade shop.
#pragma once

namespace gym {

void RegisterUnlocksComponents();

} // namespace gym
