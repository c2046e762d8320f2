/*
 * Keeps an image's fill amount in step with a progress value, clamping it on the way.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"

namespace gym {

void ProgressBar::Describe(FieldVisitor& v) {
    v.Field("value", value);
    v.Field("fill", fill);
}

void ProgressBar::OnActivate() { Apply(); }

void ProgressBar::OnStart() {
    if (!fill) Log::Error("ProgressBar \"" + Object().Path() + "\": no fill image; the bar shows nothing");
}

// std::clamp would let a NaN through, so it is tested first.
float ProgressBar::Value() const { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

void ProgressBar::SetValue(float v) {
    value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    Apply();
}

void ProgressBar::Apply() {
    // Goes through Value() because the public field may hold an unclamped number.
    if (UiImage* image = fill.Get()) image->fillAmount = Value();
}

} // namespace gym
