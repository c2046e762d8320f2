#include "props/Obstacles.h"

#include "platform/engine/Engine.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace gym {

namespace {

constexpr float kRise = 0.5f; // how far the bobbing rises, world units

// Limits of the scene fields: a leg shorter than a frame flickers, a turn faster than ten
// revolutions a second strobes.
constexpr float   kShortestLeg = 0.05f;   // seconds
constexpr float   kLongestWait = 3600.0f; // seconds
constexpr int32_t kFastestTurn = 3600;    // degrees per second

} // namespace

void ObstacleUpwardMotion::Describe(FieldVisitor& v) {
    v.Field("speed", speed).Min(kShortestLeg).Max(kLongestWait);
    v.Field("delayTime", delayTime).Min(0.0f).Max(kLongestWait);
    v.State("startY", startY);
    v.State("endY", endY);
}

void ObstacleUpwardMotion::OnStart() {
    SceneObject& self = Object();
    const Vec3   at   = self.Position();
    startY            = at.y;
    endY              = startY + kRise;
    self.SetPosition(Vec3(at.x, startY, at.z));
    Move();
}

void ObstacleUpwardMotion::Move() {
    Tweens::MoveHeight(Object(), endY, speed)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopMode::PingPong)
        .SetDelay(delayTime);
}

void RotateObstacle::Describe(FieldVisitor& v) {
    v.Field("speed", speed).Min(-kFastestTurn).Max(kFastestTurn);
    v.Field("dir", dir).Min(-10).Max(10);
}

void RotateObstacle::OnPhysicsStep() {
    const float  degrees = static_cast<float>(dir) * static_cast<float>(speed) * Time::Delta();
    SceneObject& self    = Object();
    self.SetRotation(glm::angleAxis(glm::radians(degrees), kWorldUp) * self.Rotation());
}

} // namespace gym
