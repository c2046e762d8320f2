// The component types of the gym floor, made known to scene data by the composition root.
#pragma once

namespace gym {

void RegisterGymComponents();

} // namespace gym
