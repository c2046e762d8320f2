/*
 * Turns an object's pose and the camera's fields into view and projection matrices, and maps
 * points between world and window pixels. Cameras enter a shared list on activation and leave it
 * on deactivation; the main camera is looked up there. The public fields may hold anything, so the
 * maths reads them through accessors that replace non-finite values and clamp the rest.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"

namespace gym {

namespace {

// Active cameras in activation order.
std::vector<Ref<Camera>>& ActiveCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}

// Each side counts as at least one pixel, so a 0 x 0 window gives an aspect of 1 instead of a
// division by zero.
float Aspect(Vec2 viewport) { return std::max(viewport.x, 1.0f) / std::max(viewport.y, 1.0f); }

} // namespace

void Camera::Describe(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClip", nearClip);
    v.Field("farClip", farClip);
    v.Field("isMain", isMain);
}

void Camera::OnActivate() {
    auto& cameras = ActiveCameras();
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    cameras.emplace_back(this);
}

void Camera::OnDeactivate() {
    std::erase_if(ActiveCameras(), [this](const Ref<Camera>& c) { return !c || c.Get() == this; });
}

// The list spans scenes, hence the scene check. The earliest activated match wins; the loop goes
// on past it only to detect a second one to report.
Camera* Camera::Main() {
    const Engine* engine = Engine::Current();
    const Scene*  scene  = engine ? engine->CurrentScene() : nullptr;
    if (!scene) return nullptr;
    Camera* main = nullptr;
    for (const Ref<Camera>& ref : ActiveCameras()) {
        Camera* c = ref.Get();
        if (!c || !c->isMain || !c->IsActive() || c->GetScene() != scene) continue;
        if (!main) {
            main = c;
            continue;
        }
        // Said once per pair, so a misbuilt scene does not flood the log.
        static HandleId reportedFirst, reportedSecond;
        if (reportedFirst != main->Handle() || reportedSecond != c->Handle()) {
            reportedFirst  = main->Handle();
            reportedSecond = c->Handle();
            Log::Error("Camera: scene \"" + scene->Name() + "\" has two main cameras, \"" +
                       main->Object().Path() + "\" and \"" + c->Object().Path() + "\"; using the first");
        }
        break;
    }
    return main;
}

float Camera::FieldOfView() const {
    // The finite test comes first because std::clamp would let NaN through.
    return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
}

float Camera::Near() const { return std::isfinite(nearClip) ? std::max(nearClip, 1e-4f) : 0.1f; }

// Keeps far strictly beyond near, since equal planes would make the projection divide by zero.
// With near at 0.1, a farClip of 0.05 becomes about 0.1002.
float Camera::Far() const {
    const float n = Near();
    return std::isfinite(farClip) ? std::max(farClip, n * 1.001f + 1e-4f) : std::max(500.0f, n * 2.0f);
}

// Inverts the pose: move the eye to the origin, then undo the rotation. The conjugate is the
// inverse only for a unit quaternion. The object's scale is not used.
Mat4 Camera::View() const {
    const SceneObject& o       = Object();
    const Quat         inverse = glm::conjugate(o.Rotation());
    return glm::mat4_cast(inverse) * glm::translate(Mat4(1.0f), -o.Position());
}

Mat4 Camera::Projection(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(FieldOfView()), std::max(aspect, 1e-4f), Near(), Far());
}

Vec3 Camera::WorldToScreen(const Vec3& world) const { return WorldToScreen(world, Input::WindowSize()); }

// The reference points into the camera's single cache slot, so a later call with another pose,
// field or aspect overwrites the matrix behind it.
const Mat4& Camera::ViewProjection(float aspect) const {
    const SceneObject& o = Object();
    Projector&         p = m_projector;
    const Vec3         position = o.Position();
    const Quat         rotation = o.Rotation();
    // The pose bit for bit (-0 and 0 give other bits); a NaN field never equals, so it is
    // recomputed every time.
    if (std::memcmp(&p.position, &position, sizeof position) != 0 ||
        std::memcmp(&p.rotation, &rotation, sizeof rotation) != 0 || p.fieldOfView != fieldOfView ||
        p.nearClip != nearClip || p.farClip != farClip || p.aspect != aspect) {
        p = {position, rotation, fieldOfView, nearClip, farClip, aspect, Projection(aspect) * View()};
    }
    return p.matrix;
}

Vec3 Camera::WorldToScreen(const Vec3& world, Vec2 viewport) const {
    const Vec4  clip  = ViewProjection(Aspect(viewport)) * Vec4(world, 1.0f);
    const float depth = clip.w; // the view-space z
    // Only the divisor is kept away from zero; the true depth is returned, so callers can still
    // tell a point at or behind the eye.
    const float w     = std::abs(depth) > 1e-6f ? depth : 1e-6f;
    const Vec2  ndc(clip.x / w, clip.y / w);
    return {(ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y, depth};
}

// Tests depth alone; a point that passes may still lie outside the window sideways.
bool Camera::IsInDepthRange(const Vec3& screen) const { return screen.z >= Near() && screen.z <= Far(); }

Ray Camera::ScreenToRay(Vec2 pixel) const { return ScreenToRay(pixel, Input::WindowSize()); }

// Builds a direction through the plane at depth 1, then rotates it into the world. At 90 degrees
// in an 800 x 600 viewport, pixel (800, 300) has ndc (1, 0) and local direction (1.333, 0, 1)
// before normalizing.
Ray Camera::ScreenToRay(Vec2 pixel, Vec2 viewport) const {
    const Vec2         size = glm::max(viewport, Vec2(1.0f));
    const Vec2         ndc(pixel.x / size.x * 2.0f - 1.0f, 1.0f - pixel.y / size.y * 2.0f);
    const float        tanHalf = std::tan(glm::radians(FieldOfView()) * 0.5f);
    const Vec3         local(ndc.x * tanHalf * Aspect(size), ndc.y * tanHalf, 1.0f);
    const SceneObject& o = Object();
    return {o.Position(), glm::normalize(o.Rotation() * local)};
}

void RegisterCameraComponents() { ComponentTypes::Register<Camera>(); }

} // namespace gym
