// Model: how an object looks, built from primitives (the game ships no art files). The renderer
// draws each active Model with its object's world transform; headless, it is plain data.
#pragma once

#include "platform/scene/Component.h"

namespace gym {

enum class ModelShape : int32_t { Box, Sphere, Capsule, Cylinder, Cone, Plane };
inline constexpr const char* kModelShapeNames[] = {"box", "sphere", "capsule", "cylinder", "cone", "plane"};

class Model : public ComponentOf<Model> {
public:
    static constexpr std::string_view kTypeName = "Model";

    ModelShape shape = ModelShape::Box;
    Vec3       size{1.0f};         ///< extents along x, y, z, world units (before the object's scale)
    Vec3       center{0.0f};       ///< offset from the object's origin, local units
    Color      color{1.0f};        ///< base colour, linear 0..1
    bool       castsShadow = true; ///< draws a blob shadow on the floor

    void Describe(FieldVisitor& v) override {
        v.Enum("shape", shape, kModelShapeNames);
        v.Field("size", size);
        v.Field("center", center);
        v.Field("color", color);
        v.Field("castsShadow", castsShadow);
    }
};

// DrawScale: draws the object and everything under it scaled by `scale` about the object's
// origin, without changing a transform: colliders, triggers and the game's state stay as they
// are (a pop as something new appears). Headless, it is plain data.
class DrawScale : public ComponentOf<DrawScale> {
public:
    static constexpr std::string_view kTypeName = "DrawScale";

    float scale = 1.0f; ///< 1: drawn as it is. [0, 10]

    void Describe(FieldVisitor& v) override { v.Field("scale", scale).Min(0.0f).Max(10.0f); }
    void OnActivate() override { ++s_active; }
    void OnDeactivate() override { --s_active; }

    // Active DrawScales of the program: the renderer looks for none while there are none.
    static int Active() { return s_active; }

private:
    static inline int s_active = 0;
};

void RegisterRenderComponents();

} // namespace gym
