// CameraSystem: keeps the active cameras of its engine's scene, in activation order, and says
// which one is the scene's main camera (the one world labels, the HUD and the picture use).
#pragma once

#include <vector>

#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"

namespace gym {

class CameraSystem : public EngineSystem {
public:
    CameraSystem();
    ~CameraSystem() override;
    CameraSystem(const CameraSystem&)            = delete;
    CameraSystem& operator=(const CameraSystem&) = delete;

    void OnComponentActivated(Component& component) override;
    void OnComponentDeactivated(Component& component) override;

    // The first active main camera of `scene`, or none. Two main cameras are reported once
    // per pair.
    Camera* Main(const Scene& scene);

private:
    std::vector<Ref<Camera>> m_cameras;
    HandleId                 m_reportedFirst, m_reportedSecond;
};

} // namespace gym
