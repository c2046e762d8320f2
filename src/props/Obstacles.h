// Decor props that move for ever and take no part in the game's rules: ObstacleUpwardMotion
// bobs its object half a unit up and down, RotateObstacle spins it about the vertical axis,
// and BodybuilderController marks a decor figure and does nothing.
#pragma once

#include <cstdint>

#include "platform/scene/Component.h"

namespace gym {

class ObstacleUpwardMotion : public ComponentOf<ObstacleUpwardMotion> {
public:
    static constexpr std::string_view kTypeName = "ObstacleUpwardMotion";

    float speed     = 2.0f; ///< length of one leg (up, or down), seconds. [0.05, 3600]
    float delayTime = 0.5f; ///< before the motion begins, seconds. [0, 3600]

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    float StartY() const { return startY; }
    float EndY() const { return endY; }

private:
    void Move();

    float startY = 0.0f; // height at start-up
    float endY   = 0.0f; // startY + 0.5
};

class RotateObstacle : public ComponentOf<RotateObstacle> {
public:
    static constexpr std::string_view kTypeName = "RotateObstacle";

    int32_t speed = 100; ///< turning speed, degrees per second. [-3600, 3600]
    int32_t dir   = 1;   ///< direction factor multiplied into the turn; -1 turns the other way. [-10, 10]

    void Describe(FieldVisitor& v) override;
    void OnPhysicsStep() override;
};

class BodybuilderController : public ComponentOf<BodybuilderController> {
public:
    static constexpr std::string_view kTypeName = "BodybuilderController";
};

} // namespace gym
