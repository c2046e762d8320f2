/*
 * Overlap tests, contacts and bounds of world shapes are checked here on bare geometry, with no
 * engine or scene. The small builders make spheres, capsules and unit cubes, and the parameterised
 * test runs each named pair through Overlaps in both orders. Where a pair overlaps, it also uses
 * the contact from Penetration to move the first shape clear. Most cases come in near pairs, one
 * just touching and one just missing, so a small error in a distance flips a result.
 */
#include "platform/physics/Shapes.h"

#include <gtest/gtest.h>

namespace gym {
namespace {

// A sphere is a round shape whose core segment has both ends at the same point, so its length is
// zero.
WorldShape Sphere(const Vec3& c, float r) { return WorldShape::Round(c, c, r); }
WorldShape Capsule(const Vec3& a, const Vec3& b, float r) { return WorldShape::Round(a, b, r); }
// Box takes half extents, so 0.5 gives a cube of side 1.
WorldShape Cube(const Vec3& c, const Vec3& degrees = Vec3(0.0f)) {
    return WorldShape::Box(c, FromEulerDegrees(degrees), Vec3(0.5f));
}

struct OverlapCase {
    const char* name;
    WorldShape  a;
    WorldShape  b;
    bool        overlaps;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class PhysicsShapeOverlap : public ::testing::TestWithParam<OverlapCase> {};

// The contact normal points the way a has to move. The extra 1e-4 clears the exact touching
// position, where rounding could decide either way.
TEST_P(PhysicsShapeOverlap, MatchesTheGeometryBothWaysRound) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(Overlaps(c.a, c.b), c.overlaps);
    EXPECT_EQ(Overlaps(c.b, c.a), c.overlaps);
    if (!c.overlaps) return;
    // Pushing a out along the contact separates the two.
    const Contact contact = Penetration(c.a, c.b);
    EXPECT_FALSE(Overlaps(c.a.Translated(contact.normal * (contact.depth + 1e-4f)), c.b));
}

// Turned like this, a unit cube's vertical edge reaches sqrt(0.5) = 0.707 along x instead of 0.5.
const Vec3 kTurn45{0.0f, 45.0f, 0.0f};

// The sphere by the box edge is 0.3 off in x and y, so 0.424 away: radius 0.4 misses, 0.45 hits.
// The tilted boxes each reach 0.707 towards the other, so they part at 1.414, between 1.40 and
// 1.43; at 1.43 no face normal separates them, only the direction across both edges. The slanted
// capsule's core passes the box corner at 0.2 / 1.414 = 0.141, between radii 0.1 and 0.15.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsShapeOverlap,
    ::testing::Values(
        OverlapCase{"SpheresApart", Sphere(Vec3(0.0f), 0.5f), Sphere(Vec3(1.01f, 0, 0), 0.5f), false},
        OverlapCase{"SpheresOverlapping", Sphere(Vec3(0.0f), 0.5f), Sphere(Vec3(0.99f, 0, 0), 0.5f), true},
        OverlapCase{"CapsulesCrossing", Capsule(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.2f),
                    Capsule(Vec3(0, -1, 0.35f), Vec3(0, 1, 0.35f), 0.2f), true},
        OverlapCase{"CapsulesPassing", Capsule(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.2f),
                    Capsule(Vec3(0, -1, 0.45f), Vec3(0, 1, 0.45f), 0.2f), false},
        OverlapCase{"SphereOffABoxEdge", Sphere(Vec3(0.8f, 0.8f, 0), 0.4f), Cube(Vec3(0.0f)), false},
        OverlapCase{"SphereOnABoxEdge", Sphere(Vec3(0.8f, 0.8f, 0), 0.45f), Cube(Vec3(0.0f)), true},
        OverlapCase{"SphereAtATurnedBoxCorner", Sphere(Vec3(0.75f, 0, 0), 0.1f), Cube(Vec3(0.0f), kTurn45),
                    true},
        OverlapCase{"SphereBesideATurnedBoxCorner", Sphere(Vec3(0.85f, 0, 0), 0.1f),
                    Cube(Vec3(0.0f), kTurn45), false},
        OverlapCase{"TurnedBoxesFaceToFace", Cube(Vec3(0.0f), kTurn45), Cube(Vec3(1.0f, 0, 1.0f), kTurn45),
                    false},
        OverlapCase{"BoxesOverlapping", Cube(Vec3(0.0f)), Cube(Vec3(0.9f, 0.2f, -0.3f)), true},
        OverlapCase{"TiltedBoxesEdgeAcrossEdge", Cube(Vec3(0.0f), Vec3(0, 0, 45)),
                    Cube(Vec3(0, 1.40f, 0), Vec3(45, 0, 0)), true},
        OverlapCase{"TiltedBoxesEdgeOverEdge", Cube(Vec3(0.0f), Vec3(0, 0, 45)),
                    Cube(Vec3(0, 1.43f, 0), Vec3(45, 0, 0)), false},
        OverlapCase{"CapsuleAlongABoxTop", Capsule(Vec3(-2, 0.6f, 0), Vec3(2, 0.6f, 0), 0.15f),
                    Cube(Vec3(0.0f)), true},
        OverlapCase{"CapsulePastABoxCorner", Capsule(Vec3(0, 0, 1.2f), Vec3(1.2f, 0, 0), 0.1f),
                    Cube(Vec3(0.0f)), false},
        OverlapCase{"CapsuleClippingABoxCorner", Capsule(Vec3(0, 0, 1.2f), Vec3(1.2f, 0, 0), 0.15f),
                    Cube(Vec3(0.0f)), true},
        OverlapCase{"CapsuleThroughABox", Capsule(Vec3(0, -3, 0.1f), Vec3(0, 3, 0.1f), 0.1f),
                    Cube(Vec3(0.0f)), true}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The sphere reaches in to x = 0.7 - 0.3 = 0.4, which is 0.1 behind the face at 0.5.
TEST(PhysicsShapeContact, PushesASphereOutThroughTheNearestFace) {
    const Contact c = Penetration(Sphere(Vec3(0.7f, 0.1f, 0), 0.3f), Cube(Vec3(0.0f)));
    ASSERT_TRUE(c.hit);
    EXPECT_NEAR(c.normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(c.depth, 0.1f, 1e-6f);

    // A capsule whose core lies inside the box leaves along the shortest way out.
    const Contact deep =
        Penetration(Capsule(Vec3(0.1f, 0, -0.3f), Vec3(0.1f, 0, 0.3f), 0.2f), Cube(Vec3(0.0f)));
    // The core is 0.4 from the face at x = 0.5, plus the radius 0.2 gives 0.6. The other ways out
    // are longer: 0.7 along y, 0.8 towards -x and 1.0 along z.
    ASSERT_TRUE(deep.hit);
    EXPECT_NEAR(deep.normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(deep.depth, 0.6f, 1e-6f);
}

TEST(PhysicsShapeBounds, EncloseTurnedBoxesAndCapsules) {
    const Aabb box = Cube(Vec3(1.0f, 0, 0), kTurn45).Bounds();
    EXPECT_NEAR(box.max.x, 1.0f + 0.70711f, 1e-4f);
    EXPECT_NEAR(box.max.y, 0.5f, 1e-5f);
    // The box around the core segment grows by the radius on all sides, so y runs from -0.5 to
    // 2.5.
    const Aabb capsule = Capsule(Vec3(0, 0, 0), Vec3(0, 2, 0), 0.5f).Bounds();
    EXPECT_EQ(capsule.min, Vec3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(capsule.max, Vec3(0.5f, 2.5f, 0.5f));
}

} // namespace
} // namespace gym
