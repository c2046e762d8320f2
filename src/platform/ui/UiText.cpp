/*
 * Exposes the text's settings as named fields and turns its alignment into a normalized point.
 */
#include "platform/ui/UiText.h"

#include <algorithm>

namespace gym {

void UiText::Describe(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    v.Field("color", color);
    v.Enum("alignment", alignment, kTextAlignNames);
    v.Field("bold", bold);
    v.Field("outlineColor", outlineColor);
    v.Field("outlineWidth", outlineWidth).Min(0.0f).Max(16.0f);
}

Vec2 UiText::AlignmentPoint() const {
    // The values run row by row in threes: BottomLeft is 6, so column 0, row 2 and point (0, 1).
    const int32_t i      = std::clamp(static_cast<int32_t>(alignment), 0, 8);
    const int32_t column = i % 3, row = i / 3;
    return {static_cast<float>(column) * 0.5f, static_cast<float>(row) * 0.5f};
}

} // namespace gym
