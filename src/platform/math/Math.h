// Shared math types: positions, rotations and colours, with the few helpers the game needs.
#pragma once

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace gym {

using Vec2  = glm::vec2;
using Vec3  = glm::vec3;
using Vec4  = glm::vec4;
using Quat  = glm::quat;
using Mat4  = glm::mat4;
using Color = glm::vec4;

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kWorldForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kWorldRight{1.0f, 0.0f, 0.0f};

// The extent of the world: scene files and the driver refuse a coordinate beyond kWorldLimit
// (where a float still resolves centimetres) and a box or shape larger than kLargestShape.
inline constexpr float kWorldLimit   = 100'000.0f;
inline constexpr float kLargestShape = 10'000.0f;

inline Quat IdentityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation from angles in degrees about x, y and z, applied z, then x, then y.
Quat FromEulerDegrees(const Vec3& degrees);
// The inverse of FromEulerDegrees, each angle in [0, 360).
Vec3 ToEulerDegrees(const Quat& rotation);

// Rotation that looks along `direction` with `up` as close to up as possible.
Quat LookRotation(const Vec3& direction, const Vec3& up = kWorldUp);

inline bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace gym
