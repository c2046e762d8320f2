/*
 * Builds the unit meshes as indexed triangles, wound counter-clockwise when seen from outside.
 * BuildShapeMesh picks the detail and one builder; the builder starts an empty mesh, appends
 * vertices through Add and joins the returned indices into triangles. Sphere and capsule differ
 * only in the latitudes and cap values they hand to Rings, cylinder and cone only in the top
 * radius they give Round. Where two flat faces, or a side and its cap, meet, the vertices are
 * duplicated so that each keeps its own normal.
 */
#include "platform/render/gl/Shapes.h"

#include <cmath>
#include <numbers>

namespace gym {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Around and from pole to pole: low-poly, yet round enough; a shadow needs far less.
struct Detail {
    int   segments;
    // Sphere and Capsule subtract this repeatedly and must land exactly on 0 and -90; 22.5 and 45
    // are exact in binary, so rounding cannot drop the last ring.
    float latitudeStep; ///< degrees, dividing 90
};
constexpr Detail kFull{12, 22.5f};
constexpr Detail kCoarse{8, 45.0f};

// Returns the new vertex's index. Indices have 16 bits, so a mesh must stay within 65536 vertices;
// the full capsule has 10 rings of 13, 130 in all.
uint16_t Add(ShapeMesh& m, float x, float y, float z, float nx, float ny, float nz, float cap = 0.0f) {
    m.vertices.push_back({{x, y, z}, {nx, ny, nz}, cap});
    return static_cast<uint16_t>(m.vertices.size() - 1);
}

// The corners must run counter-clockwise seen from the front; the split follows the a-c diagonal.
void Quad(ShapeMesh& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

ShapeMesh Box() {
    ShapeMesh m;
    struct Face {
        float n[3], u[3], v[3];
    };
    // In each row u cross v equals n, which makes the corner order below counter-clockwise from
    // outside.
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        uint16_t    idx[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            float p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = 0.5f * (f.n[i] + corners[k][0] * f.u[i] + corners[k][1] * f.v[i]);
            idx[k] = Add(m, p[0], p[1], p[2], f.n[0], f.n[1], f.n[2]);
        }
        Quad(m, idx[0], idx[1], idx[2], idx[3]);
    }
    return m;
}

// Rings of latitudes (degrees, from +90 down to -90) joined into a round surface.
ShapeMesh Rings(const std::vector<std::pair<float, float>>& latitudesAndCaps, int segments) {
    ShapeMesh m;
    const int rings = static_cast<int>(latitudesAndCaps.size());
    for (const auto& [lat, cap] : latitudesAndCaps) {
        const float phi = lat * kPi / 180.0f;
        // One vertex more than there are segments: the last repeats the first position, so the
        // joining loop needs no wrap-around.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * kPi * static_cast<float>(s) / segments;
            const float nx = std::cos(phi) * std::sin(theta), ny = std::sin(phi),
                        nz = std::cos(phi) * std::cos(theta);
            Add(m, 0.5f * nx, 0.5f * ny, 0.5f * nz, nx, ny, nz, cap);
        }
    }
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint16_t>(r * (segments + 1) + s);
            const auto b = static_cast<uint16_t>(a + segments + 1);
            Quad(m, a, b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(a + 1));
        }
    }
    return m;
}

ShapeMesh Sphere(Detail d) {
    std::vector<std::pair<float, float>> lats;
    for (float lat = 90.0f; lat >= -90.0f; lat -= d.latitudeStep) lats.emplace_back(lat, 0.0f);
    return Rings(lats, d.segments);
}

ShapeMesh Capsule(Detail d) {
    std::vector<std::pair<float, float>> lats;
    for (float lat = 90.0f; lat >= 0.0f; lat -= d.latitudeStep) lats.emplace_back(lat, 1.0f);
    // The equator is listed twice, once per cap value: the quads between these two rings have no
    // area until the halves are moved apart, then form the straight side.
    for (float lat = 0.0f; lat >= -90.0f; lat -= d.latitudeStep) lats.emplace_back(lat, -1.0f);
    return Rings(lats, d.segments);
}

// A round side from radius r0 at y0 to r1 at y1, with flat caps where the radius is not zero.
ShapeMesh Round(float r0, float r1, int segments) {
    ShapeMesh   m;
    const float y0 = -0.5f, y1 = 0.5f;
    const float slope = (r0 - r1); // side normal leans up by the radius lost per unit height
    for (int s = 0; s <= segments; ++s) {
        const float theta = 2.0f * kPi * static_cast<float>(s) / segments;
        const float x = std::sin(theta), z = std::cos(theta);
        // For the cone slope is 0.5 and len about 1.118, so the unit normal points 0.894 outward
        // and 0.447 up.
        const float len = std::sqrt(1.0f + slope * slope);
        Add(m, r0 * x, y0, r0 * z, x / len, slope / len, z / len);
        Add(m, r1 * x, y1, r1 * z, x / len, slope / len, z / len);
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<uint16_t>(2 * s);
        Quad(m, a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 1));
    }
    for (int end = 0; end < 2; ++end) {
        const float r = end == 0 ? r0 : r1, y = end == 0 ? y0 : y1, ny = end == 0 ? -1.0f : 1.0f;
        // A cone's tip has radius 0 and gets no cap.
        if (r <= 0.0f) continue;
        const uint16_t centre = Add(m, 0, y, 0, 0, ny, 0);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * kPi * static_cast<float>(s) / segments;
            Add(m, r * std::sin(theta), y, r * std::cos(theta), 0, ny, 0);
        }
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint16_t>(centre + 1 + s);
            // Seen from below the ring runs clockwise, so the bottom cap swaps two indices to face
            // outward.
            if (end == 0)
                m.indices.insert(m.indices.end(), {centre, static_cast<uint16_t>(a + 1), a});
            else
                m.indices.insert(m.indices.end(), {centre, a, static_cast<uint16_t>(a + 1)});
        }
    }
    return m;
}

ShapeMesh Plane() {
    ShapeMesh      m;
    const uint16_t a = Add(m, -0.5f, 0, 0.5f, 0, 1, 0), b = Add(m, 0.5f, 0, 0.5f, 0, 1, 0);
    const uint16_t c = Add(m, 0.5f, 0, -0.5f, 0, 1, 0), d = Add(m, -0.5f, 0, -0.5f, 0, 1, 0);
    Quad(m, a, b, c, d);
    return m;
}

} // namespace

ShapeMesh BuildShapeMesh(int shape, bool coarse) {
    const Detail d = coarse ? kCoarse : kFull;
    switch (shape) {
    case 0: return Box();
    case 1: return Sphere(d);
    case 2: return Capsule(d);
    case 3: return Round(0.5f, 0.5f, d.segments);
    case 4: return Round(0.5f, 0.0f, d.segments);
    default: return Plane();
    }
}

} // namespace gym
