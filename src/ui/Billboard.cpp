#include "ui/Billboard.h"

#include <cstring>

#include "platform/camera/Camera.h"
#include "platform/scene/SceneObject.h"

namespace gym {

namespace {
// Equal to the bit: a turn is a function of its inputs' bits (a zero's sign among them).
template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

void Billboard::Describe(FieldVisitor& v) { v.State("m_Camera", m_Camera); }

void Billboard::OnStart() { m_Camera = Camera::Main(); }

void Billboard::OnAfterFrame() {
    if (!m_Camera) m_Camera = Camera::Main(); // a camera made after the label's start-up
    const Camera* camera = m_Camera.Get();
    if (!camera) return;
    SceneObject&       label          = Object();
    const Vec3         eye            = camera->Object().Position();
    const Vec3         at             = label.Position();
    const SceneObject* parent         = label.Parent();
    const Quat         parentRotation = parent ? parent->Rotation() : IdentityRotation();
    if (m_turned && Same(eye, m_eye) && Same(at, m_at) && Same(parentRotation, m_parentRotation) &&
        Same(label.LocalRotation(), m_turnedTo)) {
        return;
    }
    label.LookAt(eye, kWorldUp);
    // Forward now points at the camera; turning about the own vertical axis puts the front
    // side (which looks along -forward) toward it.
    label.SetRotation(label.Rotation() * glm::angleAxis(glm::radians(180.0f), kWorldUp));
    // A label on the camera's own point is not turned toward it, only about itself: that turn
    // is made again every frame.
    m_turned         = glm::length(eye - at) > 1e-6f;
    m_eye            = eye;
    m_at             = at;
    m_parentRotation = parentRotation;
    m_turnedTo       = label.LocalRotation();
}

} // namespace gym
