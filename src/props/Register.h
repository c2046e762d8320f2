// The props' component types, registered for scene data.
#pragma once

namespace gym {

void RegisterPropsComponents();

} // namespace gym
