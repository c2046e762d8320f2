/*
 * Converts between Euler angles in degrees and quaternions, and builds the rotation that faces a
 * given direction.
 */
#include "platform/math/Math.h"

#include <cmath>

#include <glm/gtx/euler_angles.hpp>

namespace gym {

namespace {

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here; 725 becomes 5.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // Values a hair under 360 read better as 0.
    if (d > 359.9995f || d == 0.0f) d = 0.0f; // also drops the sign of -0
    return d;
}

} // namespace

Quat FromEulerDegrees(const Vec3& degrees) {
    const Vec3 r  = glm::radians(degrees);
    const Quat qy = glm::angleAxis(r.y, kWorldUp);
    const Quat qx = glm::angleAxis(r.x, kWorldRight);
    const Quat qz = glm::angleAxis(r.z, kWorldForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 ToEulerDegrees(const Quat& rotation) {
    const Mat4 m = glm::mat4_cast(glm::normalize(rotation));
    float      y = 0.0f, x = 0.0f, z = 0.0f;
    // x comes back within 90 degrees of level, so the angles can differ from those put in while
    // the rotation is the same: (100, 0, 0) returns as (80, 180, 180).
    glm::extractEulerAngleYXZ(m, y, x, z);
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(const Vec3& direction, const Vec3& up) {
    const float len = glm::length(direction);
    // Written as a negation so that a NaN length also ends here.
    if (!(len > 1e-6f) || !std::isfinite(len)) return IdentityRotation();
    const Vec3 f      = direction / len;
    Vec3       upAxis = up;
    // Within about 0.8 degrees of parallel the cross product below nearly vanishes, so another
    // axis stands in for up.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) {
        upAxis = std::abs(f.y) < 0.9f ? kWorldUp : kWorldForward;
    }
    const Vec3 r = glm::normalize(glm::cross(upAxis, f));
    const Vec3 u = glm::cross(f, r);
    glm::mat3  basis(r, u, f);
    return glm::normalize(glm::quat_cast(basis));
}

} // namespace gym
