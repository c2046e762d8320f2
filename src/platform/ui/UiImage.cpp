/*
 * Clamps an image's fill amount and cuts its rectangle down to the filled part.
 */
#include "platform/ui/UiImage.h"

#include <algorithm>
#include <cmath>

namespace gym {

void UiImage::Describe(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("icon", icon);
    v.Field("fillAmount", fillAmount);
    v.Enum("fillDirection", fillDirection, kFillDirectionNames);
}

float UiImage::FillAmount() const {
    return std::isnan(fillAmount) ? 0.0f : std::clamp(fillAmount, 0.0f, 1.0f);
}

PixelRect UiImage::FilledRect(const PixelRect& rect) const {
    const float f = FillAmount();
    const Vec2  s = rect.Size();
    PixelRect   r = rect;
    // Only the edge the fill moves towards is shifted: for x from 100 to 300 at 0.25, LeftToRight
    // ends at 150 and RightToLeft starts at 250.
    switch (fillDirection) {
    case FillDirection::LeftToRight: r.max.x = rect.min.x + s.x * f; break;
    case FillDirection::RightToLeft: r.min.x = rect.max.x - s.x * f; break;
    case FillDirection::TopToBottom: r.max.y = rect.min.y + s.y * f; break;
    case FillDirection::BottomToTop: r.min.y = rect.max.y - s.y * f; break;
    case FillDirection::Radial: break;
    }
    return r;
}

} // namespace gym
