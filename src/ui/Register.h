// The component types of the presentation folder, registered once by the composition root.
#pragma once

namespace gym {

void RegisterUiComponents();

} // namespace gym
