#include "props/Obstacles.h"

#include "platform/engine/Engine.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace gym {

namespace {

constexpr float kRise = 0.5f; // how far the bobbing rises, world units

} // namespace

void ObstacleUpwardMotion::Describe(FieldVisitor& v) {
    v.Field("speed", speed);
    v.Field("delayTime", delayTime);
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
    v.Field("speed", speed);
    v.Field("dir", dir);
}

void RotateObstacle::OnPhysicsStep() {
    const float degrees = static_cast<float>(dir) * static_cast<float>(speed) * Time::Delta();
    SceneObject& self   = Object();
    self.SetRotation(glm::angleAxis(glm::radians(degrees), kWorldUp) * self.Rotation());
}

} // namespace gym
