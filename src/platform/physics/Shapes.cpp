/*
 * Builds world shapes from positions, rotations and sizes and measures how far two of them
 * interpenetrate. Penetration picks a routine by the two kinds: round pairs compare the nearest
 * points of their core segments, a round shape against a box is solved in the box's own frame, and
 * two boxes go through separating axes. Each routine answers with a normal that pushes its first
 * argument out, or an empty Contact when the shapes are apart or merely touch. The functions keep
 * no state between calls.
 */
#include "platform/physics/Shapes.h"

#include <algorithm>
#include <limits>

#include "platform/scene/SceneObject.h"

namespace gym {

namespace {

constexpr float kTiny = 1e-12f;

float Length2(const Vec3& v) { return glm::dot(v, v); }

// --- boxes in their own frame --------------------------------------------------------------

Vec3 ToBoxFrame(const WorldShape& box, const Vec3& point) {
    const Vec3 d = point - box.center;
    return {glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2])};
}

Vec3 FromBoxFrame(const WorldShape& box, const Vec3& direction) {
    return box.axes[0] * direction.x + box.axes[1] * direction.y + box.axes[2] * direction.z;
}

float DistanceSquaredToBox(const Vec3& point, const Vec3& half) {
    return Length2(point - glm::clamp(point, -half, half));
}

// The parameter t in [0, 1] of the point of p + d·t nearest to the box [-half, half]. The
// squared distance is convex and quadratic between the parameters where the segment crosses
// a face plane, so the minimum is at one of those or at a stationary point between two.
float NearestOnSegmentToBox(const Vec3& p, const Vec3& d, const Vec3& half) {
    // Room for both ends plus at most two face crossings on each of the three axes.
    float breaks[8];
    int   count     = 0;
    breaks[count++] = 0.0f;
    breaks[count++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) <= kTiny) continue;
        for (const float side : {-half[i], half[i]}) {
            const float t = (side - p[i]) / d[i];
            if (t > 0.0f && t < 1.0f) breaks[count++] = t;
        }
    }
    std::sort(breaks, breaks + count);

    float bestT    = 0.0f;
    float bestDist = std::numeric_limits<float>::max();
    auto  consider = [&](float t) {
        const float dist = DistanceSquaredToBox(p + d * t, half);
        if (dist < bestDist) {
            bestDist = dist;
            bestT    = t;
        }
    };
    for (int k = 0; k < count; ++k) consider(breaks[k]);
    for (int k = 0; k + 1 < count; ++k) {
        const float t0 = breaks[k];
        const float t1 = breaks[k + 1];
        if (t1 <= t0) continue;
        // No face plane is crossed inside the interval, so its midpoint tells for the whole of it
        // on which side of each slab the segment lies.
        const float mid = 0.5f * (t0 + t1);
        float       a   = 0.0f;
        float       b   = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float s = p[i] + d[i] * mid;
            float       offset;
            if (s > half[i]) {
                offset = p[i] - half[i];
            } else if (s < -half[i]) {
                offset = p[i] + half[i];
            } else {
                continue;
            }
            // Outside a slab the distance along that axis is offset + d·t; the summed squares give
            // a·t² + b·t plus a constant, lowest at -b / 2a. With half 1, p (1, 3, 0) and d (2,
            // -2, 0), the offsets are 0 and 2, a is 8, b is -8 and t is 0.5: the point (2, 2, 0),
            // nearest to the box at (1, 1, 0).
            a += d[i] * d[i];
            b += 2.0f * d[i] * offset;
        }
        // When a is about zero the distance is constant over the interval, whose ends were already
        // considered.
        if (a > kTiny) consider(std::clamp(-b / (2.0f * a), t0, t1));
    }
    return bestT;
}

// --- segments ------------------------------------------------------------------------------

// Nearest points c1 on segment p1-q1 and c2 on segment p2-q2.
void NearestBetweenSegments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1,
                            Vec3& c2) {
    const Vec3  d1 = q1 - p1;
    const Vec3  d2 = q2 - p2;
    const Vec3  r  = p1 - p2;
    const float a  = Length2(d1);
    const float e  = Length2(d2);
    const float f  = glm::dot(d2, r);
    float       s  = 0.0f;
    float       t  = 0.0f;
    if (a <= kTiny && e <= kTiny) {
        // Two points.
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b     = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments make denom vanish; s = 0 is then as good a start as any, since t
            // and the corrections below adjust to it.
            s                 = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t                 = (b * s + f) / e;
            // A t beyond an end is pinned there and s is solved again for that end point. For (0,
            // 0, 0)-(4, 0, 0) against (1, 1, 0)-(2, 2, 0), s is 0 and t is -1; pinning t to 0
            // moves s to 4 / 16 = 0.25, the point (1, 0, 0).
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// A direction to separate two round shapes whose cores meet: sideways to the first core.
Vec3 SidewaysTo(const WorldShape& a, const WorldShape& b) {
    Vec3 axis = a.b - a.a;
    if (Length2(axis) <= kTiny) axis = b.b - b.a;
    // The cross product vanishes for a vertical axis and for two spheres, hence the fixed fallback
    // direction.
    const Vec3 side = glm::cross(axis, kWorldUp);
    return Length2(side) > kTiny ? glm::normalize(side) : kWorldRight;
}

// --- pairs ---------------------------------------------------------------------------------

Contact RoundRound(const WorldShape& a, const WorldShape& b) {
    Vec3 ca;
    Vec3 cb;
    NearestBetweenSegments(a.a, a.b, b.a, b.b, ca, cb);
    const Vec3  delta = ca - cb;
    const float dist2 = Length2(delta);
    const float reach = a.radius + b.radius;
    if (dist2 >= reach * reach) return {};
    const float dist = std::sqrt(dist2);
    Contact     c;
    c.hit    = true;
    c.normal = dist > 1e-6f ? delta / dist : SidewaysTo(a, b);
    c.depth  = reach - dist;
    return c;
}

// Pushes the round shape out of the box.
Contact RoundBox(const WorldShape& round, const WorldShape& box) {
    const Vec3  p     = ToBoxFrame(box, round.a);
    const Vec3  d     = ToBoxFrame(box, round.b) - p;
    const float t     = NearestOnSegmentToBox(p, d, box.half);
    const Vec3  s     = p + d * t;
    const Vec3  delta = s - glm::clamp(s, -box.half, box.half);
    const float dist2 = Length2(delta);
    if (dist2 >= round.radius * round.radius) return {};

    Contact c;
    if (dist2 > kTiny) {
        const float dist = std::sqrt(dist2);
        c.hit            = true;
        c.normal         = FromBoxFrame(box, delta / dist);
        c.depth          = round.radius - dist;
        return c;
    }
    // The core reaches into the box: leave along the box axis that frees the shape soonest.
    const Vec3 mid  = p + d * 0.5f;
    float      best = std::numeric_limits<float>::max();
    int        axis = 0;
    for (int i = 0; i < 3; ++i) {
        // Distance to move along this axis until the whole swept segment clears the nearer face.
        // With half 1, d 2, radius 0.5 and mid 0.25 it is 1 + 1 + 0.5 - 0.25 = 2.25.
        const float overlap = box.half[i] + std::abs(d[i]) * 0.5f + round.radius - std::abs(mid[i]);
        if (overlap < best) {
            best = overlap;
            axis = i;
        }
    }
    if (best <= 0.0f) return {};
    c.hit    = true;
    c.normal = box.axes[axis] * (mid[axis] >= 0.0f ? 1.0f : -1.0f);
    c.depth  = best;
    return c;
}

// Separating axes of two oriented boxes; the contact is along the axis of least overlap,
// preferring face axes over edge-by-edge axes when they are about as good.
Contact BoxBox(const WorldShape& a, const WorldShape& b) {
    // An edge axis must beat the best overlap so far by this margin, so that near ties stay with a
    // face: against a face at 0.1, an edge at 0.09995 loses.
    constexpr float kEdgeBias = 1e-4f;
    const Vec3      between   = b.center - a.center;
    float           best      = std::numeric_limits<float>::max();
    Vec3            bestAxis  = kWorldUp;

    auto test = [&](Vec3 axis, bool edge) {
        const float len2 = Length2(axis);
        if (len2 < 1e-8f) return true; // parallel edges: the face axes decide
        axis /= std::sqrt(len2);
        float ra = 0.0f;
        float rb = 0.0f;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::abs(glm::dot(a.axes[i], axis));
            rb += b.half[i] * std::abs(glm::dot(b.axes[i], axis));
        }
        const float distance = glm::dot(between, axis);
        // The reaches of both boxes along the axis, less the distance of their centres: reaches of
        // 1 and 1 with centres 1.5 apart overlap by 0.5. A single axis without overlap proves the
        // boxes apart and ends the search.
        const float overlap  = ra + rb - std::abs(distance);
        if (overlap <= 0.0f) return false;
        if (overlap + (edge ? kEdgeBias : 0.0f) < best) {
            best     = overlap;
            // The vector between runs from a to b, so the axis is turned against it to push a away
            // from b.
            bestAxis = distance > 0.0f ? -axis : axis;
        }
        return true;
    };

    for (int i = 0; i < 3; ++i) {
        if (!test(a.axes[i], false) || !test(b.axes[i], false)) return {};
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!test(glm::cross(a.axes[i], b.axes[j]), true)) return {};
        }
    }
    Contact c;
    c.hit    = true;
    c.normal = bestAxis;
    c.depth  = best;
    return c;
}

} // namespace

Pose WorldPoseOf(const SceneObject& object) {
    Pose pose{object.LocalPosition(), object.LocalRotation(), object.LocalScale()};
    for (const SceneObject* parent = object.Parent(); parent; parent = parent->Parent()) {
        // Applies each parent's scale, then rotation, then translation, from the nearest parent
        // outwards. A child at (1, 0, 0) under an unrotated parent at (5, 0, 0) with scale 2 ends
        // at (7, 0, 0).
        pose.position =
            parent->LocalPosition() + parent->LocalRotation() * (parent->LocalScale() * pose.position);
        pose.rotation = parent->LocalRotation() * pose.rotation;
        pose.scale    = parent->LocalScale() * pose.scale;
    }
    // Repeated products drift from unit length; an object without a parent keeps its local
    // rotation untouched.
    if (object.Parent()) pose.rotation = glm::normalize(pose.rotation);
    return pose;
}

WorldShape WorldShape::Box(const Vec3& center, const Quat& rotation, const Vec3& half) {
    WorldShape s;
    s.kind    = ShapeKind::Box;
    s.center  = center;
    s.axes[0] = glm::normalize(rotation * kWorldRight);
    s.axes[1] = glm::normalize(rotation * kWorldUp);
    s.axes[2] = glm::normalize(rotation * kWorldForward);
    s.half    = half;
    return s;
}

WorldShape WorldShape::Round(const Vec3& a, const Vec3& b, float radius) {
    WorldShape s;
    s.kind   = ShapeKind::Round;
    s.center = 0.5f * (a + b);
    s.a      = a;
    s.b      = b;
    s.radius = radius;
    return s;
}

Aabb WorldShape::Bounds() const {
    if (kind == ShapeKind::Round) {
        return {glm::min(a, b) - Vec3(radius), glm::max(a, b) + Vec3(radius)};
    }
    // Each box axis adds its absolute share, which reaches exactly to the outermost corner: a box
    // with half extents 1, turned 45 degrees about one axis, extends 1.414 along the other two.
    const Vec3 extent = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    return {center - extent, center + extent};
}

WorldShape WorldShape::Translated(const Vec3& offset) const {
    WorldShape s = *this;
    // Moves the fields of both kinds, so the kind need not be looked at.
    s.center += offset;
    s.a += offset;
    s.b += offset;
    return s;
}

float WorldShape::Thickness() const {
    return kind == ShapeKind::Round ? radius : std::min({half.x, half.y, half.z});
}

bool WorldShape::IsFinite() const {
    if (kind == ShapeKind::Round) return gym::IsFinite(a) && gym::IsFinite(b) && std::isfinite(radius);
    return gym::IsFinite(center) && gym::IsFinite(half) && gym::IsFinite(axes[0]) && gym::IsFinite(axes[1]) &&
           gym::IsFinite(axes[2]);
}

Contact Penetration(const WorldShape& a, const WorldShape& b) {
    if (a.kind == ShapeKind::Round && b.kind == ShapeKind::Round) return RoundRound(a, b);
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) return BoxBox(a, b);
    if (a.kind == ShapeKind::Round) return RoundBox(a, b);
    // RoundBox wants the round shape first; swapping the arguments reverses the normal, so it is
    // negated to push a out of b again.
    Contact c = RoundBox(b, a);
    c.normal  = -c.normal;
    return c;
}

bool Overlaps(const WorldShape& a, const WorldShape& b) {
    const Contact c = Penetration(a, b);
    return c.hit && c.depth > 0.0f;
}

} // namespace gym
