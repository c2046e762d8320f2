// CameraFollow: the game camera follows the runner at a fixed offset with frame-rate
// independent exponential smoothing, and glides to a help point for a moment when asked.
#pragma once

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class CameraFollow : public ComponentOf<CameraFollow> {
public:
    static constexpr std::string_view kTypeName = "CameraFollow";

    Ref<SceneObject> player;                 ///< what the camera follows
    float            smoothTime = 0.01f;     ///< part of the gap left after one second of following. [0, 1)
    Vec3             Offset{0.0f};           ///< camera position relative to the runner
    Vec3             OnboardingOffset{0.0f}; ///< camera position relative to a help point
    bool             isOnboarding = false;   ///< a help view is on: following is suspended
    Vec3             targetPosition{0.0f};   ///< the follow target of the last physics step

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnPhysicsStep() override;

    void ShowHelp(Vec3 pos);
    void OnboardingOff();

    static Vec3  Smooth(const Vec3& source, const Vec3& target, float rate, float dt);
    static float SmoothFloat(float source, float target, float rate, float dt);

private:
    Sequence OffAfter(float seconds); // the one delayed call that ends a help view
};

} // namespace gym
