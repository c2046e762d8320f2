/*
 * Keeps a weight for each named blend shape in a parallel array and holds it to [0, 100]. Both
 * arrays are public and can differ in length after OnCreate has matched them, so the setter
 * extends the weights when needed and the getter reads a missing one as 0.
 */
#include "platform/anim/SkinnedMesh.h"

#include <algorithm>
#include <cmath>

namespace gym {

void SkinnedMesh::Describe(FieldVisitor& v) {
    v.Field("blendShapes", blendShapes);
    v.Field("weights", weights);
}

float SkinnedMesh::ClampWeight(float weight) {
    // std::clamp would hand NaN back unchanged, since comparisons with NaN are false.
    return std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, kMaxWeight);
}

void SkinnedMesh::OnCreate() {
    // One weight per shape: missing ones start at 0, extra ones are dropped.
    weights.resize(blendShapes.size(), 0.0f);
    for (float& w : weights) w = ClampWeight(w);
}

int32_t SkinnedMesh::BlendShapeIndex(std::string_view name) const {
    const auto it = std::find(blendShapes.begin(), blendShapes.end(), name);
    return it == blendShapes.end() ? -1 : static_cast<int32_t>(it - blendShapes.begin());
}

void SkinnedMesh::SetBlendShapeWeight(int32_t index, float weight) {
    if (index < 0 || index >= BlendShapeCount()) return;
    const auto i = static_cast<size_t>(index);
    // The index check above guarantees that the shape count covers i.
    if (weights.size() <= i) weights.resize(blendShapes.size(), 0.0f);
    weights[i] = ClampWeight(weight);
}

float SkinnedMesh::GetBlendShapeWeight(int32_t index) const {
    if (index < 0 || index >= BlendShapeCount()) return 0.0f;
    const auto i = static_cast<size_t>(index);
    return i < weights.size() ? ClampWeight(weights[i]) : 0.0f;
}

} // namespace gym
