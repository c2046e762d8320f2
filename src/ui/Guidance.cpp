#include "ui/Guidance.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/Camera.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiRect.h"
#include "ui/OnBoardingManager.h"

namespace gym {

void MoveHint::Describe(FieldVisitor& v) {
    v.Field("joystick", joystick);
    v.Field("hand", hand);
    v.Field("swipe", swipe).Min(0.0f).Max(1000.0f);
    v.State("moved", moved);
}

void MoveHint::OnStart() {
    if (const SceneObject* h = hand.Get()) {
        if (const UiRect* r = h->Get<UiRect>()) handX = r->anchoredPosition.x;
    }
}

void MoveHint::OnFrame() {
    if (moved) return;
    if (const Joystick* stick = joystick.Get()) {
        if (stick->Horizontal() != 0.0f || stick->Vertical() != 0.0f) {
            moved = true;
            Object().SetActive(false); // gone for the rest of the level
            return;
        }
    }
    age += Time::Delta();
    if (SceneObject* h = hand.Get()) {
        if (UiRect* r = h->Get<UiRect>()) r->anchoredPosition.x = handX + swipe * std::sin(age * 2.6f);
    }
}

void GuidePointer::Describe(FieldVisitor& v) {
    v.Field("pointer", pointer);
    v.Field("margin", margin).Min(0.0f).Max(500.0f);
}

SceneObject* GuidePointer::Target() const {
    const OnBoardingManager* guide = OnBoardingManager::Instance();
    if (!guide) return nullptr;
    // The arrows in the order the tutorial usually shows them last: a newer step first.
    for (const Ref<SceneObject>* arrow :
         {&guide->upgradezonearrow, &guide->placeholderarrow, &guide->moneyarrow, &guide->treadmillzonearrow,
          &guide->waterzonearrow, &guide->drinkzonearrow}) {
        SceneObject* o = arrow->Get();
        if (o && o->ActiveInHierarchy()) return o;
    }
    return nullptr;
}

void GuidePointer::OnFrame() {
    SceneObject* shown = pointer.Get();
    if (!shown) return;
    const SceneObject* target = Target();
    const Camera*      camera = Camera::Main();
    if (!target || !camera) {
        shown->SetActive(false);
        return;
    }
    const Vec2  window = Input::Of(*this).windowSize;
    const Vec3  at     = camera->WorldToScreen(target->Position());
    const float inset  = margin * std::min(window.x, window.y) / 1080.0f;
    const bool  inside =
        at.z > 0.0f && at.x >= inset && at.y >= inset && at.x <= window.x - inset && at.y <= window.y - inset;
    if (inside) {
        shown->SetActive(false);
        return;
    }
    // From the middle of the screen toward the place (away from it when it is behind the eye),
    // to where that line leaves the inset rectangle.
    const Vec2 centre = window * 0.5f;
    Vec2       toward = Vec2(at) - centre;
    if (at.z <= 0.0f) toward = -toward;
    if (glm::length(toward) < 1e-3f) toward = Vec2(0.0f, 1.0f);
    const Vec2  half = glm::max(centre - Vec2(inset), Vec2(1.0f));
    const float k =
        std::min(half.x / std::max(std::abs(toward.x), 1e-4f), half.y / std::max(std::abs(toward.y), 1e-4f));
    shown->SetActive(true);
    if (UiRect* r = shown->Get<UiRect>()) r->SetScreenPosition(centre + toward * k);
    // The arrow points up when not turned; a turn about z is clockwise on the screen.
    const float degrees = std::atan2(toward.x, -toward.y) * 57.29578f;
    shown->SetLocalRotation(FromEulerDegrees(Vec3(0.0f, 0.0f, degrees)));
}

} // namespace gym
