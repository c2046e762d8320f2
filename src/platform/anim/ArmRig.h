// ArmRig: how far a character's arms are pulled into the carrying pose, from 0 (hanging
// free, the clip's own pose) to 1 (fully raised). The renderer blends the arms by it.
#pragma once

#include <string_view>

#include "platform/scene/Component.h"

namespace gym {

class ArmRig : public ComponentOf<ArmRig> {
public:
    static constexpr std::string_view kTypeName = "ArmRig";

    float weight = 0.0f; ///< blend toward the carrying pose. [0, 1]

    void Describe(FieldVisitor& v) override { v.Field("weight", weight); }
    void OnCreate() override { weight = Clamp(weight); }

    void  SetWeight(float value) { weight = Clamp(value); }
    float Weight() const { return Clamp(weight); }

    static float Clamp(float value);
};

} // namespace gym
