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

namespace {

std::vector<Ref<ProgressBar>>& ActiveBars() {
    static std::vector<Ref<ProgressBar>> bars;
    return bars;
}

bool UnderActiveCanvas(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if (const UiCanvas* canvas = o->Get<UiCanvas>(); canvas && canvas->IsActive()) return true;
    }
    return false;
}

} // namespace

void ProgressBar::OnActivate() {
    auto& bars = ActiveBars();
    std::erase_if(bars, [](const Ref<ProgressBar>& b) { return !b; });
    bars.emplace_back(this);
    Apply();
}

void ProgressBar::OnDeactivate() {
    std::erase_if(ActiveBars(), [this](const Ref<ProgressBar>& b) { return !b || b.Get() == this; });
}

void ProgressBar::CollectShown(const Scene& scene, std::vector<ProgressBar*>& out) {
    out.resize(0);
    for (const Ref<ProgressBar>& ref : ActiveBars()) {
        ProgressBar* bar = ref.Get();
        if (bar && bar->IsActive() && bar->GetScene() == &scene && UnderActiveCanvas(bar->Object())) {
            out.push_back(bar);
        }
    }
}

void ProgressBar::OnStart() {
    if (!fill) Log::Error("ProgressBar \"" + Object().Path() + "\": no fill image; the bar shows nothing");
}

float ProgressBar::Value() const { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

void ProgressBar::SetValue(float v) {
    value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    Apply();
}

void ProgressBar::Apply() {
    if (UiImage* image = fill.Get()) image->fillAmount = Value();
}

} // namespace gym
