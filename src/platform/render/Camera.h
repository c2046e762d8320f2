// Camera: the viewpoint a scene is seen from. A perspective projection with a vertical field of
// view; the aspect ratio follows the window. The camera looks along its object's forward axis
// (+z) with the object's up (+y) as screen up and its right (+x) as screen right.
//
// Screen points are window pixels from the top-left corner, y down (the UI's convention); the
// third value of WorldToScreen is the depth in front of the camera in world units, zero or less
// for a point at or behind the camera (its x and y then mean nothing).
//
// One camera per scene is the main one: world labels and the HUD project through it.
#pragma once

#include "platform/scene/Component.h"

namespace gym {

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f}; ///< unit length
};

class Camera : public ComponentOf<Camera> {
public:
    static constexpr std::string_view kTypeName = "Camera";

    float fieldOfView = 60.0f;  ///< vertical, degrees. [1, 179]
    float nearClip    = 0.1f;   ///< nearest drawn depth, world units. [> 0]
    float farClip     = 500.0f; ///< farthest drawn depth, world units. [> nearClip]
    bool  isMain      = true;   ///< the scene's main camera (one per scene)

    void Describe(FieldVisitor& v) override;
    void OnActivate() override;
    void OnDeactivate() override;

    // The active main camera of the current scene, or none.
    static Camera* Main();

    float FieldOfView() const; ///< clamped, degrees
    float Near() const;        ///< clamped
    float Far() const;         ///< clamped

    // World to view space: x right, y up, z forward (depth).
    Mat4 View() const;
    // View space to clip space for a renderer (depth -1 at the near plane, 1 at the far one).
    Mat4 Projection(float aspect) const;

    // A world point in window pixels (top-left origin, y down) plus its depth; the viewport is
    // the window unless given.
    Vec3 WorldToScreen(const Vec3& world) const;
    Vec3 WorldToScreen(const Vec3& world, Vec2 viewport) const;
    // True when a point from WorldToScreen lies between the near and far planes.
    bool IsInDepthRange(const Vec3& screen) const;

    // The ray from the camera through a window pixel.
    Ray ScreenToRay(Vec2 pixel) const;
    Ray ScreenToRay(Vec2 pixel, Vec2 viewport) const;

private:
    // Projection(aspect) * View(), kept while the pose, the fields and the aspect stay (labels
    // project through it many times a frame).
    const Mat4& ViewProjection(float aspect) const;

    struct Projector {
        Vec3  position{0.0f};
        Quat  rotation{0.0f, 0.0f, 0.0f, 0.0f}; // matches no pose: the first use computes
        float fieldOfView = 0, nearClip = 0, farClip = 0, aspect = 0;
        Mat4  matrix{1.0f};
    };
    mutable Projector m_projector;
};

// Registers the camera for scene data.
void RegisterCameraComponents();

} // namespace gym
