// The component types of the runner, its carried stack and the follow camera, made known to scene data by the
// composition root.
#pragma once

namespace gym {

void RegisterPlayerComponents();

} // namespace gym
