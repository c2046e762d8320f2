/*
 * Works out how many window pixels one canvas unit spans, from the window size and the reference
 * layout chosen for its shape.
 */
#include "platform/ui/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"

namespace gym {

void UiCanvas::Describe(FieldVisitor& v) {
    v.Field("referenceResolution", referenceResolution);
    v.Field("wideResolution", wideResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("fitInside", fitInside);
    v.Field("sortOrder", sortOrder);
    v.Field("safeArea", safeArea);
}

float UiCanvas::ScaleFor(Vec2 window) const {
    // The floor of 1 keeps the ratios and their logarithms finite for a window of size zero.
    const auto  safe  = [](float v) { return std::isfinite(v) ? std::max(v, 1.0f) : 1.0f; };
    const float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    // Blending in log space keeps a window twice as wide and half as high at scale 1 for 0.5.
    const Vec2  reference = ReferenceFor(window);
    const float byWidth   = std::log2(safe(window.x) / safe(reference.x));
    const float byHeight  = std::log2(safe(window.y) / safe(reference.y));
    // A 2160 x 960 window against 1080 x 1920 has logarithms 1 and -1: this gives 0.5, an even
    // blend 1.
    if (fitInside) return std::exp2(std::min(byWidth, byHeight));
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

Vec2 UiCanvas::ReferenceFor(Vec2 window) const {
    const bool set = std::isfinite(wideResolution.x) && std::isfinite(wideResolution.y) &&
                     wideResolution.x >= 1.0f && wideResolution.y >= 1.0f;
    // A square window takes the upright reference.
    return set && window.x > window.y ? Vec2(wideResolution) : Vec2(referenceResolution);
}

float PixelsPerDp(Vec2 window) {
    const float shortSide = std::min(window.x, window.y);
    // A short side of 1080 gives about 2.63, one of 300 gives 1.
    return std::isfinite(shortSide) ? std::max(1.0f, shortSide / kPhoneShortSideDp) : 1.0f;
}

} // namespace gym
