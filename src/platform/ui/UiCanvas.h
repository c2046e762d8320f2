// UiCanvas: the root of a UI tree. Its children are laid out in the window (or, with a UiRect on
// the canvas object, in that rectangle of the window), in canvas units that scale with the
// window: a reference resolution is the size the layout was made for, and the match factor
// blends between following the window's width (0) and its height (1); or, fitting inside, the
// scale is the smaller of the two, so a layout made upright also fits a wide window. A layout
// with a wide reference of its own (`wideResolution`, with WideRect on the elements that move)
// keeps its sizes when the phone is turned, instead of shrinking to fit the upright one.
//
// Canvases are drawn in ascending sortOrder (ties: the one created first is drawn first); a
// canvas inside another canvas's tree is a root of its own.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class UiCanvas final : public ComponentOf<UiCanvas> {
public:
    static constexpr std::string_view kTypeName = "UiCanvas";

    Vec3 referenceResolution{1080.0f, 1920.0f, 0.0f}; ///< layout size, canvas units. [>= 1]
    Vec3 wideResolution{
        0.0f}; ///< layout size in a window wider than tall; 0: referenceResolution. [0 or >= 1]
    float   matchWidthOrHeight = 0.5f;  ///< 0 follows width, 1 height. [0, 1]
    bool    fitInside          = false; ///< instead: the whole reference size fits in the window
    int32_t sortOrder          = 0;     ///< drawing order; higher is in front
    bool    safeArea = true; ///< lays its children out inside the screen's safe area (FrameInput::safeArea)

    void Describe(FieldVisitor& v) override;

    // Window pixels per canvas unit for a window of `window` pixels.
    float ScaleFor(Vec2 window) const;
    // The layout size for a window of `window` pixels: the wide one in a window wider than tall.
    Vec2 ReferenceFor(Vec2 window) const;
};

// UI pixels per density-independent pixel (dp) in a window of `window` UI pixels. The short
// side of a phone spans about 411 dp whatever its pixels (1080 px phones report 2.625 px per
// dp), so a window is taken to be that wide across its short side, and one dp is never less
// than one UI pixel: a page that lays out in CSS pixels (already dp) gets 1. On a desktop
// window this overstates the dp, which only makes touch targets measured with it larger.
inline constexpr float kPhoneShortSideDp = 411.0f;
float                  PixelsPerDp(Vec2 window);

} // namespace gym
