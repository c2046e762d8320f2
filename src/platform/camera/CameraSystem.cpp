/*
 * Tracks active cameras through activation callbacks and picks a scene's main one by scanning them
 * in activation order. The list holds Refs that may go empty, so both callbacks prune dead entries
 * and Main skips them. Main checks flag, activity and scene on each call, so a changed isMain
 * counts at once.
 */
#include "platform/camera/CameraSystem.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/SceneObject.h"

namespace gym {

CameraSystem::CameraSystem() { Watch<Camera>(); }

CameraSystem::~CameraSystem() {
    // Leaves the engine while this object is still a whole CameraSystem; the base destructor then
    // finds no host.
    if (Engine* engine = Host()) engine->RemoveSystem(*this);
}

void CameraSystem::OnComponentActivated(Component& component) {
    if (Camera* camera = ComponentCast<Camera>(&component)) {
        std::erase_if(m_cameras, [](const Ref<Camera>& c) { return !c; });
        m_cameras.emplace_back(camera);
    }
}

void CameraSystem::OnComponentDeactivated(Component& component) {
    if (Camera* camera = ComponentCast<Camera>(&component)) {
        std::erase_if(m_cameras, [camera](const Ref<Camera>& c) { return !c || c.Get() == camera; });
    }
}

Camera* CameraSystem::Main(const Scene& scene) {
    Camera* main = nullptr;
    for (const Ref<Camera>& ref : m_cameras) {
        Camera* c = ref.Get();
        if (!c || !c->isMain || !c->IsActive() || c->GetScene() != &scene) continue;
        if (!main) {
            main = c;
            continue;
        }
        // Said once per pair, so a misbuilt scene does not flood the log.
        if (m_reportedFirst != main->Handle() || m_reportedSecond != c->Handle()) {
            m_reportedFirst  = main->Handle();
            m_reportedSecond = c->Handle();
            Log::Error("Camera: scene \"" + scene.Name() + "\" has two main cameras, \"" +
                       main->Object().Path() + "\" and \"" + c->Object().Path() + "\"; using the first");
        }
        // The search ends at the second match, so a third main camera is not reported.
        break;
    }
    return main;
}

} // namespace gym
