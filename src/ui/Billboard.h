// Billboard: keeps a label that hangs in the 3D scene (a sign, an icon board) turned toward
// the main camera, after every frame's updates, so its front side always faces the viewer,
// tilted toward the camera and upright as far as world up allows.
#pragma once

#include "platform/scene/Component.h"

namespace gym {

class Camera;

class Billboard : public ComponentOf<Billboard> {
public:
    static constexpr std::string_view kTypeName = "Billboard";

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnAfterFrame() override;

private:
    Ref<Camera> m_Camera; // the scene's main camera, taken at start-up
    // What the last turn was made from and what it left: while the camera, the label and its
    // parent stay where they were and the label keeps that rotation, a turn would give the same.
    bool m_turned = false;
    Vec3 m_eye{0.0f};
    Vec3 m_at{0.0f};
    Quat m_parentRotation = IdentityRotation();
    Quat m_turnedTo       = IdentityRotation();
};

} // namespace gym
