/*
 * Limits arm blend weights to [0, 1], turning NaN into 0.
 */
#include "platform/anim/ArmRig.h"

#include <algorithm>
#include <cmath>

namespace gym {

float ArmRig::Clamp(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

} // namespace gym
