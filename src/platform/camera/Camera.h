// Camera: the viewpoint a scene is seen from. A perspective projection with a vertical field of
// view; the aspect ratio follows the window. The camera looks along its object's forward axis
// (+z) with the object's up (+y) as screen up and its right (+x) as screen right.
//
// Screen points are window pixels from the top-left corner, y down (the UI's convention); the
// third value of WorldToScreen is the depth in front of the camera in world units, zero or less
// for a point at or behind the camera (its x and y then mean nothing).
//
// One camera per scene is the main one: world labels and the HUD project through it.
//
// Narrow windows (a phone held upright): with `fitWidthAspect` set, a window narrower than that
// aspect still shows the width that aspect shows at the camera's focus (where its view meets the
// floor). The camera widens its view up to `maxFieldOfView` and backs away along its view for the
// rest, and its picture is shifted so that the focus sits at `narrowFocusHeight` of the screen;
// it may also look more steeply down about the focus (`narrowTilt`), so that an upright screen
// shows the floor rather than the sky beyond it.
// This is the eye the picture is taken from (`Eye`); the camera's object does not move, so what
// follows the camera and what the game stores see the same position in every window.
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
    float fitWidthAspect =
        0.0f; ///< narrower windows keep the width of this aspect (width / height); 0: off. [0, 10]
    float maxFieldOfView =
        75.0f; ///< vertical, degrees: how far a narrow window widens the view before backing away
    float narrowFocusHeight =
        0.5f; ///< where the focus sits in a narrow window: 0 top, 1 bottom of the screen. [0.2, 0.8]
    float narrowTilt = 0.0f; ///< degrees the view turns further down about the focus, reached as the window
                             ///< narrows to nothing. [0, 60]
    Ref<SceneObject>
        keepInSight; ///< what must stay visible: models standing between the eye and it are drawn see-through

    void Describe(FieldVisitor& v) override;

    // The active main camera of `scene` (CameraSystem keeps them), or none.
    static Camera* Main(const Scene& scene);
    // The same for the scene being played: for code with no object at hand.
    static Camera* Main();

    float FieldOfView() const; ///< clamped, degrees
    float Near() const;        ///< clamped
    float Far() const;         ///< clamped

    // How a window of this aspect sees the scene: where the eye stands, the vertical field of
    // view and the picture's vertical shift in clip units. Without fitting (a window as wide as
    // `fitWidthAspect` or wider) the eye is the object's position, the field of view its own.
    struct Framing {
        Vec3  eye{0.0f};
        Quat  rotation    = IdentityRotation();
        float fieldOfView = 60.0f; ///< degrees
        float shift       = 0.0f;  ///< added to the clip y over w: negative moves the picture down
    };
    Framing FramingFor(float aspect) const;
    // The eye for a window of this aspect (the window's when not given).
    Vec3 Eye(float aspect) const;
    // Where the view meets the floor (y = 0), or 12 units ahead when it looks above it.
    Vec3 Focus() const;

    // World to view space: x right, y up, z forward (depth), from the eye for this aspect (the
    // window's when not given).
    Mat4 View() const;
    Mat4 View(float aspect) const;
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
        float fitWidthAspect = 0, maxFieldOfView = 0, narrowFocusHeight = 0, narrowTilt = 0;
        Mat4  matrix{1.0f};
    };
    mutable Projector m_projector;
};

// Registers the camera for scene data.
void RegisterCameraComponents();

} // namespace gym
