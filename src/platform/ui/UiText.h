// UiText: a line (or lines) of text drawn in its element's rectangle.
#pragma once

#include <string>

#include "platform/scene/Component.h"

namespace gym {

enum class TextAlign : int32_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

inline constexpr const char* kTextAlignNames[] = {"TopLeft", "Top",        "TopRight", "Left",       "Center",
                                                  "Right",   "BottomLeft", "Bottom",   "BottomRight"};

class UiText final : public ComponentOf<UiText> {
public:
    static constexpr std::string_view kTypeName = "UiText";

    std::string text;                          ///< shown as written; '\n' breaks lines
    float       fontSize  = 36.0f;             ///< line height, canvas units. [> 0]
    Color       color     = Color(1.0f);       ///< RGBA. [0, 1]
    TextAlign   alignment = TextAlign::Center; ///< place of the text in the rectangle
    bool        bold      = false;             ///< the bold face of the font
    Color       outlineColor =
        Color(0.0f); ///< drawn around every glyph, so the text reads on any background; alpha 0: none
    float outlineWidth = 0.0f; ///< canvas units. [0, 16]

    void Describe(FieldVisitor& v) override;

    void SetText(std::string value) { text = std::move(value); }
    // Where in the rectangle the text is anchored, normalized (0, 0 top-left).
    Vec2 AlignmentPoint() const;
};

} // namespace gym
