// Shapes: the unit meshes of the model shapes (extent 1 along each axis, centred on the
// origin; the plane lies in x-z facing up). A capsule's vertices carry which half they belong
// to, so the shader keeps its caps round at any length.
#pragma once

#include <cstdint>
#include <vector>

namespace gym {

struct ShapeVertex {
    float position[3];
    float normal[3];
    float cap; ///< capsule: +1 upper half, -1 lower half; 0 for the other shapes
};

struct ShapeMesh {
    std::vector<ShapeVertex> vertices;
    std::vector<uint16_t>    indices;
};

// In ModelShape order: box, sphere, capsule, cylinder, cone, plane. `coarse`: fewer segments
// for round shapes, enough for their shadows.
ShapeMesh BuildShapeMesh(int shape, bool coarse = false);

} // namespace gym
