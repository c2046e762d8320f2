/*
 * Registers the render components by type after calling the camera's registration, so one call
 * covers both.
 */
#include "platform/camera/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Model.h"

namespace gym {

void RegisterRenderComponents() {
    RegisterCameraComponents();
    ComponentTypes::Register<Model>();
    ComponentTypes::Register<DrawScale>();
    ComponentTypes::Register<SceneLook>();
}

} // namespace gym
