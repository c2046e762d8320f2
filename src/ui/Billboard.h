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
};

} // namespace gym
