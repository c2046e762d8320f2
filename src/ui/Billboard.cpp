#include "ui/Billboard.h"

#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace gym {

void Billboard::Describe(FieldVisitor& v) { v.State("m_Camera", m_Camera); }

void Billboard::OnStart() { m_Camera = Camera::Main(); }

void Billboard::OnAfterFrame() {
    if (!m_Camera) m_Camera = Camera::Main(); // a camera made after the label's start-up
    const Camera* camera = m_Camera.Get();
    if (!camera) return;
    SceneObject& label = Object();
    label.LookAt(camera->Object().Position(), kWorldUp);
    // Forward now points at the camera; turning about the own vertical axis puts the front
    // side (which looks along -forward) toward it.
    label.SetRotation(label.Rotation() * glm::angleAxis(glm::radians(180.0f), kWorldUp));
}

} // namespace gym
