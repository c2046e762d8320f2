/*
 * Writes the win screen's two texts whenever the screen is activated, then moves its confetti
 * frame by frame. Activation turns the children of the confetti object into a list of pieces with
 * random motion values, and the frame step walks that list, using the shared clock `age` for sway
 * and spin.
 */
#include "ui/WinCelebration.h"

#include <cmath>
#include <string>

#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "ui/Effects.h"

namespace gym {

void WinCelebration::Describe(FieldVisitor& v) {
    v.Field("title", title);
    v.Field("summary", summary);
    v.Field("confetti", confetti);
    v.Field("effects", effects);
}

float WinCelebration::Random01() {
    // The unsigned product wraps at 32 bits by definition, and the 24 bits kept fit a float
    // exactly, so the result runs from 0 up to but not including 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}

void WinCelebration::OnActivate() {
    if (const Effects* played = effects.Get()) {
        if (UiText* t = title.Get())
            t->SetText("LEVEL " + std::to_string(played->LevelPlayed()) + " COMPLETE!");
        if (UiText* t = summary.Get()) t->SetText("MONEY EARNED: " + std::to_string(played->Earned()));
    }
    // Emptied first, or a second activation would add the same children again.
    pieces.clear();
    age = 0.0f;
    if (SceneObject* box = confetti.Get()) {
        for (size_t i = 0; i < box->ChildCount(); ++i) {
            SceneObject* piece = box->Child(i);
            UiRect*      rect  = piece ? piece->Get<UiRect>() : nullptr;
            if (!rect) continue;
            // Start above the top, spread over the width, each falling at its own pace.
            pieces.push_back({Ref<UiRect>(rect), Ref<SceneObject>(*piece), Random01(),
                              0.55f - 1.15f * Random01(), 0.18f + 0.2f * Random01(),
                              0.02f + 0.03f * Random01(), 120.0f + 300.0f * Random01(), 6.28f * Random01()});
        }
    }
    OnFrame();
}

void WinCelebration::OnFrame() {
    const float dt = age == 0.0f && pieces.empty() ? 0.0f : Time::Delta();
    age += dt;
    for (Piece& p : pieces) {
        UiRect*      rect   = p.rect.Get();
        SceneObject* object = p.object.Get();
        if (!rect || !object) continue;
        p.y += p.fall * dt;
        // Subtracting keeps the overshoot: a piece at 1.10 goes on from -0.10.
        if (p.y > 1.08f) p.y -= 1.2f; // round again from above the top
        const float x   = p.x + p.sway * std::sin(age * 2.2f + p.phase);
        rect->anchorMin = rect->anchorMax = Vec3(x, p.y, 0.0f);
        object->SetLocalRotation(FromEulerDegrees(Vec3(0.0f, 0.0f, p.phase * 57.3f + age * p.spin)));
    }
}

} // namespace gym
