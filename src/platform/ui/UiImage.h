// UiImage: a coloured rectangle, optionally showing a named icon, of which only a part may be
// filled (bars, radial timers). The renderer draws `icon` by name; an empty name is a plain
// rectangle.
#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/ui/UiRect.h"

namespace gym {

enum class FillDirection : int32_t { LeftToRight, RightToLeft, TopToBottom, BottomToTop, Radial };

inline constexpr const char* kFillDirectionNames[] = {"LeftToRight", "RightToLeft", "TopToBottom",
                                                      "BottomToTop", "Radial"};

class UiImage final : public ComponentOf<UiImage> {
public:
    static constexpr std::string_view kTypeName = "UiImage";

    Color         color = Color(1.0f); ///< RGBA. [0, 1]
    std::string   icon;                ///< icon drawn in the rectangle; empty: none
    float         fillAmount = 1.0f;   ///< part shown. [0, 1]
    FillDirection fillDirection =
        FillDirection::LeftToRight; ///< how a part fills; Radial: clockwise from the top

    void Describe(FieldVisitor& v) override;

    float FillAmount() const; ///< clamped to [0, 1]; 0 for a value that is not a number
    void  SetFillAmount(float amount) { fillAmount = amount; }
    // The filled part of `rect` for the straight fills (the whole rectangle for Radial).
    PixelRect FilledRect(const PixelRect& rect) const;
};

} // namespace gym
