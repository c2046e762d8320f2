#include "platform/ui/UiText.h"

#include <algorithm>

namespace gym {

void UiText::Describe(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    v.Field("color", color);
    v.Enum("alignment", alignment, kTextAlignNames);
    v.Field("bold", bold);
}

Vec2 UiText::AlignmentPoint() const {
    const int32_t i = std::clamp(static_cast<int32_t>(alignment), 0, 8);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

} // namespace gym
