// The staff's component types (assistants and the cashier), registered for scene data.
#pragma once

namespace gym {

void RegisterStaffComponents();

} // namespace gym
