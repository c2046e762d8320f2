// Guidance on the HUD for a new player.
//
// MoveHint: a hand that swipes to and fro over "DRAG TO MOVE" until the runner first moves in
// the level (the joystick leaves its dead zone); then it goes for the rest of the level.
//
// GuidePointer: while the guide points somewhere (one of its arrows is showing) and that place
// is off the screen, a pointer at the screen's edge turns toward it.
#pragma once

#include "platform/scene/Component.h"

namespace gym {

class Joystick;
class UiRect;

class MoveHint : public ComponentOf<MoveHint> {
public:
    static constexpr std::string_view kTypeName = "MoveHint";

    Ref<Joystick>    joystick;       ///< the first move is read from it
    Ref<SceneObject> hand;           ///< swipes to and fro
    float            swipe = 150.0f; ///< half the swipe, canvas units

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnFrame() override;

    bool Moved() const { return moved; }

private:
    float handX = 0.0f; // the hand's place at rest
    float age   = 0.0f;
    bool  moved = false;
};

class GuidePointer : public ComponentOf<GuidePointer> {
public:
    static constexpr std::string_view kTypeName = "GuidePointer";

    Ref<SceneObject> pointer; ///< a UI element whose arrow points up at no rotation
    float            margin =
        70.0f; ///< from the screen's edge to the pointer's centre, window pixels per 1080 of the short side

    void Describe(FieldVisitor& v) override;
    void OnFrame() override;

    // The place the guide points at now, if any.
    SceneObject* Target() const;
};

} // namespace gym
