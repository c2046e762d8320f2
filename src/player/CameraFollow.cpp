#include "player/CameraFollow.h"

#include <cmath>

#include "core/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "player/PlayerController.h"
#include "player/StackManager.h"

namespace gym {

namespace {

constexpr float kHelpDelay = 0.2f; // standing still before gliding to a help point, seconds
constexpr float kHelpMove  = 0.5f; // the glide, seconds
constexpr float kHelpHold  = 1.0f; // holding the help view, seconds
// The largest smoothTime: at 1 the camera would never move.
constexpr float kSlowestSmoothing = 0.99f;

// Limits to [0, 1]; a factor that is not a number (a negative rate) moves nothing.
float Clamp01(float x) {
    if (!(x > 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// The part of the gap closed in `dt` seconds when `rate` of it is left after one second.
float SmoothFactor(float rate, float dt) { return Clamp01(1.0f - std::pow(rate, dt)); }

} // namespace

void CameraFollow::Describe(FieldVisitor& v) {
    v.Field("player", player);
    v.Field("smoothTime", smoothTime).Min(0.0f).Max(kSlowestSmoothing);
    v.Field("Offset", Offset);
    v.Field("OnboardingOffset", OnboardingOffset);
    v.State("isOnboarding", isOnboarding);
    v.State("targetPosition", targetPosition);
    v.Op<&CameraFollow::OnboardingOff>("OnboardingOff");
}

void CameraFollow::Listen(Listeners& l) { l.On<&CameraFollow::ShowHelp>(EventManager::OnShowHelp()); }

void CameraFollow::OnPhysicsStep() {
    if (isOnboarding) return;
    const SceneObject* runner = player.Get();
    if (!runner) return;
    targetPosition      = runner->Position() + Offset;
    SceneObject& camera = Object();
    camera.SetPosition(Smooth(camera.Position(), targetPosition, smoothTime, Time::Delta()));
}

void CameraFollow::ShowHelp(Vec3 pos) {
    isOnboarding = true;
    const Ref<CameraFollow> self(*this);
    Tweens::Move(Object(), pos + OnboardingOffset, kHelpMove)
        .SetDelay(kHelpDelay)
        .SetEase(Ease::Linear)
        .OnComplete([self] {
            if (CameraFollow* camera = self.Get()) StartSequence(*camera, camera->OffAfter(kHelpHold));
        });
}

Sequence CameraFollow::OffAfter(float seconds) {
    co_await Wait(seconds);
    OnboardingOff();
}

void CameraFollow::OnboardingOff() { isOnboarding = false; }

Vec3 CameraFollow::Smooth(const Vec3& source, const Vec3& target, float rate, float dt) {
    return source + (target - source) * SmoothFactor(rate, dt);
}

float CameraFollow::SmoothFloat(float source, float target, float rate, float dt) {
    return source + (target - source) * SmoothFactor(rate, dt);
}

} // namespace gym
