/*
 * Turns the camera's fields and its object's pose into a framing, and that framing into matrices,
 * screen points and picking rays. FramingFor is the common base: Eye, View, Projection and
 * ScreenToRay start from it, so drawing, labels and picking agree in narrow windows too. The
 * stored fields may hold any value, because FieldOfView, Near, Far and FramingFor clamp what they
 * read. WorldToScreen goes through ViewProjection, which keeps its last matrix in the mutable
 * m_projector, so these const calls still write to the camera.
 */
#include "platform/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>

#include "platform/camera/CameraSystem.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"

namespace gym {

namespace {

// Both sides are raised to at least one pixel, so a window of size 0 by 0 gives 1 instead of a
// division by zero; 1920 by 1080 gives about 1.78.
float Aspect(Vec2 viewport) { return std::max(viewport.x, 1.0f) / std::max(viewport.y, 1.0f); }

} // namespace

void Camera::Describe(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClip", nearClip);
    v.Field("farClip", farClip);
    v.Field("isMain", isMain);
    // FramingFor applies the same limits again, except for maxFieldOfView, whose lower limit there
    // is the camera's own field of view and whose upper one is 179.
    v.Field("fitWidthAspect", fitWidthAspect).Min(0.0f).Max(10.0f);
    v.Field("maxFieldOfView", maxFieldOfView).Min(1.0f).Max(120.0f);
    v.Field("narrowFocusHeight", narrowFocusHeight).Min(0.2f).Max(0.8f);
    v.Field("narrowTilt", narrowTilt).Min(0.0f).Max(60.0f);
    v.Field("keepInSight", keepInSight);
}

Camera* Camera::Main(const Scene& scene) {
    CameraSystem* cameras = scene.System<CameraSystem>();
    return cameras ? cameras->Main(scene) : nullptr;
}

Camera* Camera::Main() {
    const Scene* scene = PlayingScene();
    return scene ? Main(*scene) : nullptr;
}

float Camera::FieldOfView() const {
    // std::clamp passes a NaN through, hence the finite test first. Staying below 180 keeps the
    // tangent of the half angle finite and positive, and FramingFor divides by a value built from
    // it.
    return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
}

float Camera::Near() const { return std::isfinite(nearClip) ? std::max(nearClip, 1e-4f) : 0.1f; }

float Camera::Far() const {
    const float n = Near();
    // Far must stay beyond Near, since the projection divides by their difference. With near 0.1
    // and far 0.05 the result is 0.1002. The relative part matters for a large near value, where
    // adding 1e-4 would be lost to float rounding.
    return std::isfinite(farClip) ? std::max(farClip, n * 1.001f + 1e-4f) : std::max(500.0f, n * 2.0f);
}

Vec3 Camera::Focus() const {
    const SceneObject& o       = Object();
    const Vec3         forward = o.Forward();
    const Vec3         at      = o.Position();
    // Solves at.y + t * forward.y = 0: from height 10 with forward.y -0.5, t is 20. A nearly level
    // view would meet the floor extremely far away, so it takes the fixed distance. An eye below
    // the floor looking down gives a negative t, which the clamp turns into 0.
    float              t       = forward.y < -0.05f ? -at.y / forward.y : 12.0f;
    t                          = std::clamp(t, 0.0f, 60.0f);
    return at + forward * t;
}

Camera::Framing Camera::FramingFor(float aspect) const {
    const SceneObject& o = Object();
    Framing            f{o.Position(), o.Rotation(), FieldOfView(), 0.0f};
    const float        fit = std::isfinite(fitWidthAspect) ? std::clamp(fitWidthAspect, 0.0f, 10.0f) : 0.0f;
    // The negated comparison also catches a NaN aspect. With fit at 0 every valid aspect returns
    // here, so below this line fit is positive and k is above 1.
    if (!(aspect > 1e-4f) || !std::isfinite(aspect) || aspect >= fit) return f;
    // The width wanted at the focus, as a factor of what this window's own view shows there.
    const float k       = fit / aspect;
    const float tanHalf = std::tan(glm::radians(f.fieldOfView) * 0.5f);
    // The limit is never below the camera's own field of view, so fitting cannot narrow the view,
    // and back stays between 1 and k.
    const float widest =
        std::isfinite(maxFieldOfView) ? std::clamp(maxFieldOfView, f.fieldOfView, 179.0f) : f.fieldOfView;
    // Example: fit 1.6 and aspect 0.8 give k = 2. A 60 degree view has tanHalf 0.577 and wants
    // 1.155, but a limit of 75 degrees allows 0.767, so back becomes about 1.5.
    const float tanWide = std::min(tanHalf * k, std::tan(glm::radians(widest) * 0.5f));
    f.fieldOfView       = glm::degrees(2.0f * std::atan(tanWide));
    // What the wider view does not give, backing away does: the width grows with the distance.
    const float back     = k * tanHalf / tanWide;
    const Vec3  focus    = Focus();
    const float distance = glm::length(focus - f.eye);
    // The tilt grows from zero at aspect == fit, so the view does not jump when a resize crosses
    // that width. With narrowTilt 20 and half the fitted aspect it is 10 degrees.
    const float tilt =
        std::isfinite(narrowTilt) ? std::clamp(narrowTilt, 0.0f, 60.0f) * (1.0f - aspect / fit) : 0.0f;
    // Multiplying on the right turns about the camera's own x axis. The eye is then placed behind
    // the focus along the tilted forward axis, which keeps the focus on the view's centre line;
    // focus and distance must therefore come from the untilted pose above.
    f.rotation         = o.Rotation() * glm::angleAxis(glm::radians(tilt), Vec3(1.0f, 0.0f, 0.0f));
    f.eye              = focus - (f.rotation * Vec3(0.0f, 0.0f, 1.0f)) * (distance * back);
    const float height = std::isfinite(narrowFocusHeight) ? std::clamp(narrowFocusHeight, 0.2f, 0.8f) : 0.5f;
    // A height of 0.7 gives -0.4, which is 0.7 of the way down the screen in clip units running
    // from 1 to -1.
    f.shift            = 1.0f - 2.0f * height;
    return f;
}

Vec3 Camera::Eye(float aspect) const { return FramingFor(aspect).eye; }

Mat4 Camera::View() const { return View(Aspect(Input::Of(*this).windowSize)); }

Mat4 Camera::View(float aspect) const {
    const Framing f       = FramingFor(aspect);
    // The conjugate equals the inverse only for a unit quaternion.
    const Quat    inverse = glm::conjugate(f.rotation);
    return glm::mat4_cast(inverse) * glm::translate(Mat4(1.0f), -f.eye);
}

Mat4 Camera::Projection(float aspect) const {
    const Framing f = FramingFor(aspect);
    Mat4 p = glm::perspectiveLH_NO(glm::radians(f.fieldOfView), std::max(aspect, 1e-4f), Near(), Far());
    // The shift moves the picture, not the perspective: clip y gains shift times w.
    p[0][1] += f.shift * p[0][3];
    // glm indexes the column first, so these lines add the w row to the y row, one column at a
    // time.
    p[1][1] += f.shift * p[1][3];
    p[2][1] += f.shift * p[2][3];
    p[3][1] += f.shift * p[3][3];
    return p;
}

Vec3 Camera::WorldToScreen(const Vec3& world) const {
    return WorldToScreen(world, Input::Of(*this).windowSize);
}

// Holds a single entry, so calls that alternate between two aspects recompute each time, and the
// returned reference shows the new matrix after such a call. A field that FramingFor or Projection
// starts to read must also join the comparison and the key.
const Mat4& Camera::ViewProjection(float aspect) const {
    const SceneObject& o        = Object();
    Projector&         p        = m_projector;
    const Vec3         position = o.Position();
    const Quat         rotation = o.Rotation();
    // The pose bit for bit (-0 and 0 give other bits); a NaN field never equals, so it is
    // recomputed every time.
    if (std::memcmp(&p.position, &position, sizeof position) != 0 ||
        std::memcmp(&p.rotation, &rotation, sizeof rotation) != 0 || p.fieldOfView != fieldOfView ||
        p.nearClip != nearClip || p.farClip != farClip || p.aspect != aspect ||
        p.fitWidthAspect != fitWidthAspect || p.maxFieldOfView != maxFieldOfView ||
        p.narrowFocusHeight != narrowFocusHeight || p.narrowTilt != narrowTilt) {
        // The values follow Projector's declaration order; two swapped floats would still compile.
        p = {position,
             rotation,
             fieldOfView,
             nearClip,
             farClip,
             aspect,
             fitWidthAspect,
             maxFieldOfView,
             narrowFocusHeight,
             narrowTilt,
             Projection(aspect) * View(aspect)};
    }
    return p.matrix;
}

Vec3 Camera::WorldToScreen(const Vec3& world, Vec2 viewport) const {
    const Vec4  clip  = ViewProjection(Aspect(viewport)) * Vec4(world, 1.0f);
    const float depth = clip.w; // the view-space z
    // Only the divisor is replaced near zero; the returned depth keeps its real value and sign for
    // IsInDepthRange.
    const float w     = std::abs(depth) > 1e-6f ? depth : 1e-6f;
    const Vec2  ndc(clip.x / w, clip.y / w);
    return {(ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y, depth};
}

bool Camera::IsInDepthRange(const Vec3& screen) const { return screen.z >= Near() && screen.z <= Far(); }

Ray Camera::ScreenToRay(Vec2 pixel) const { return ScreenToRay(pixel, Input::Of(*this).windowSize); }

Ray Camera::ScreenToRay(Vec2 pixel, Vec2 viewport) const {
    const Vec2    size = glm::max(viewport, Vec2(1.0f));
    const Framing f    = FramingFor(Aspect(size));
    // Undoes WorldToScreen, including the shift that Projection added. With shift -0.4, a pixel
    // 0.7 of the way down gives 1 - 1.4 + 0.4 = 0, the centre line of the view.
    const Vec2    ndc(pixel.x / size.x * 2.0f - 1.0f, 1.0f - pixel.y / size.y * 2.0f - f.shift);
    const float   tanHalf = std::tan(glm::radians(f.fieldOfView) * 0.5f);
    const Vec3    local(ndc.x * tanHalf * Aspect(size), ndc.y * tanHalf, 1.0f);
    return {f.eye, glm::normalize(f.rotation * local)};
}

void RegisterCameraComponents() { ComponentTypes::Register<Camera>(); }

} // namespace gym
