// DrawList: what one frame of the world looks like, gathered from the scene without any GPU.
// Every active Model becomes an instance of its shape (one batch per shape, so a busy level
// costs a handful of draw calls), with its object's world transform, its model offset and the
// pose its character's animation gives it this frame (limbs swinging, arms raised while
// carrying, a body slimming by its blend shape). The GL renderer uploads the batches as they
// are; tests read them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/Model.h"
#include "platform/render/RenderTables.h"

namespace gym {

class Scene;
class SceneObject;

inline constexpr int kModelShapeCount = 6;

// An opaque instance whose size.w is this casts its shadow but is not drawn in colour: the
// shadow of a model drawn see-through because it stands between the camera and what the
// camera keeps in sight.
inline constexpr float kShadowOnly = 2.0f;

struct ShapeInstance {
    Mat4 model{1.0f}; ///< unit shape to world (object transform, offset, pose)
    Vec4 size{
        1.0f}; ///< xyz: the model's extents; w: 1 when it casts a shadow, kShadowOnly for a shadow alone
    Color color{1.0f}; ///< as authored (display colour); alpha below 1 is see-through
};

// Light and colours of the frame; a scene may set them with a SceneLook component.
struct FrameLook {
    Color sky{0.55f, 0.78f, 0.95f, 1.0f};
    Color ambientTop{0.78f, 0.84f, 0.95f, 1.0f};
    Color ambientBottom{0.45f, 0.40f, 0.38f, 1.0f};
    Color sunColor{1.0f, 0.96f, 0.88f, 1.0f};
    Vec3  sunDirection = glm::normalize(Vec3(-0.45f, -1.0f, 0.55f)); ///< where light travels
};

struct DrawList {
    std::array<std::vector<ShapeInstance>, kModelShapeCount> opaque;
    std::array<std::vector<ShapeInstance>, kModelShapeCount> transparent;
    std::array<size_t, kModelShapeCount> casters{}; ///< opaque instances that cast a shadow: the first ones
    FrameLook                            look;
    bool                                 hasCamera = false;
    Mat4                                 view{1.0f};
    Mat4                                 projection{1.0f}; ///< for the aspect ratio given when gathering
    Vec3                                 cameraPosition{0.0f};
    Vec3 focus{0.0f}; ///< where the camera's view meets the floor: the shadow map's centre

    void   Clear();
    size_t InstanceCount() const;
    // Batches that have at least one instance (one draw call each per pass).
    int BatchCount() const;
};

// SceneLook: the light and colours of a level (its palette's sky and ambient). Optional: a
// scene without one gets the default look.
class SceneLook : public ComponentOf<SceneLook> {
public:
    static constexpr std::string_view kTypeName = "SceneLook";

    Color sky{0.55f, 0.78f, 0.95f, 1.0f};           ///< background colour
    Color ambientTop{0.78f, 0.84f, 0.95f, 1.0f};    ///< light from above on shaded sides
    Color ambientBottom{0.45f, 0.40f, 0.38f, 1.0f}; ///< light bounced from the floor
    Color sunColor{1.0f, 0.96f, 0.88f, 1.0f};
    Vec3  sunDirection{-0.45f, -1.0f, 0.55f}; ///< direction the sunlight travels

    void Describe(FieldVisitor& v) override;
};

// Collects the scene's active models into `out` (cleared first) as seen by its main camera
// on a surface of the given aspect ratio (width / height); characters posed by `poses`.
void GatherScene(const Scene& scene, float aspect, const PoseTable& poses, DrawList& out);

} // namespace gym
