// SkinnedMesh: a character body the renderer deforms by named blend shapes. Game code tweens
// the weights (a customer slims down or bulks up); the renderer reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class SkinnedMesh : public ComponentOf<SkinnedMesh> {
public:
    static constexpr std::string_view kTypeName  = "SkinnedMesh";
    static constexpr float            kMaxWeight = 100.0f;

    std::vector<std::string> blendShapes; ///< the body's blend shapes, by index
    std::vector<float>       weights;     ///< weight of each blend shape, by index. [0, 100]

    void Describe(FieldVisitor& v) override;
    void OnCreate() override;

    int32_t BlendShapeCount() const { return static_cast<int32_t>(blendShapes.size()); }
    // The index of the named shape, or -1.
    int32_t BlendShapeIndex(std::string_view name) const;
    // Out-of-range indices are ignored (set) or read 0 (get); weights are kept in [0, 100].
    void  SetBlendShapeWeight(int32_t index, float weight);
    float GetBlendShapeWeight(int32_t index) const;

    static float ClampWeight(float weight);
};

} // namespace gym
