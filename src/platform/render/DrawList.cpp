#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/anim/Animator.h"
#include "platform/anim/ArmRig.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/camera/Camera.h"
#include "platform/scene/Scene.h"

namespace gym {

void SceneLook::Describe(FieldVisitor& v) {
    v.Field("sky", sky);
    v.Field("ambientTop", ambientTop);
    v.Field("ambientBottom", ambientBottom);
    v.Field("sunColor", sunColor);
    v.Field("sunDirection", sunDirection);
}

void DrawList::Clear() {
    for (auto& batch : opaque) batch.clear();
    for (auto& batch : transparent) batch.clear();
    casters.fill(0);
    look      = FrameLook{};
    hasCamera = false;
}

size_t DrawList::InstanceCount() const {
    size_t n = 0;
    for (const auto& batch : opaque) n += batch.size();
    for (const auto& batch : transparent) n += batch.size();
    return n;
}

int DrawList::BatchCount() const {
    int n = 0;
    for (const auto& batch : opaque) n += batch.empty() ? 0 : 1;
    for (const auto& batch : transparent) n += batch.empty() ? 0 : 1;
    return n;
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Rad(float degrees) { return degrees * kPi / 180.0f; }

Mat4 About(const Vec3& pivot, const Quat& rotation) {
    return glm::translate(Mat4(1.0f), pivot) * glm::mat4_cast(rotation) * glm::translate(Mat4(1.0f), -pivot);
}

Quat Swing(float forwardDegrees, float sideDegrees, float yawDegrees = 0.0f) {
    // Negative x turns a hanging limb forward (+z); z raises it sideways; y then turns a limb
    // held forward toward +x.
    return glm::angleAxis(Rad(yawDegrees), Vec3(0, 1, 0)) * glm::angleAxis(Rad(sideDegrees), Vec3(0, 0, 1)) *
           glm::angleAxis(Rad(-forwardDegrees), Vec3(1, 0, 0));
}

// A body's width across x and z as its slimming blend shape goes from slim (0) to as authored (1).
float SlimWidth(float fat) { return 0.72f + 0.28f * fat; }

struct CharacterPose {
    Mat4 rootWorld{1.0f};
    Mat4 rootInverse{1.0f};
    Mat4 whole{1.0f};
    Mat4 part[8];
};

// The top of the model on the named descendant, in the root's space: a limb's pivot.
std::optional<Vec3> LimbTop(const SceneObject& root, const Mat4& rootInverse, std::string_view name) {
    if (name.empty()) return std::nullopt;
    const SceneObject*              limb = nullptr;
    std::vector<const SceneObject*> stack{&root};
    while (!stack.empty() && !limb) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < o->ChildCount(); ++i) {
            const SceneObject* c = o->Child(i);
            if (c->Name() == name) {
                limb = c;
                break;
            }
            stack.push_back(c);
        }
    }
    if (!limb) return std::nullopt;
    const Model* model = limb->Get<Model>();
    const Vec3   local = model ? model->center + Vec3(0, model->size.y * 0.5f, 0) : Vec3(0.0f);
    return Vec3(rootInverse * limb->WorldMatrix() * Vec4(local, 1.0f));
}

// The character's body: the first of the table's paths below it that exists.
const SceneObject* FindBody(const SceneObject& root, const PoseTable& poses) {
    for (const std::vector<std::string>& path : poses.BodyPaths()) {
        const SceneObject* at = &root;
        for (size_t i = 0; at && i < path.size(); ++i) at = at->FindChild(path[i]);
        if (at) return at;
    }
    return nullptr;
}

void BuildPose(const SceneObject& root, const Animator& animator, const PoseTable& poses,
               CharacterPose& pose) {
    pose.rootWorld   = root.WorldMatrix();
    pose.rootInverse = glm::inverse(pose.rootWorld);
    Motion m         = poses.MotionOf(animator.CurrentClip(), animator.ClipTime(), animator.ClipLength());
    if (const ArmRig* rig = root.Get<ArmRig>()) {
        // Carrying: both arms come up in front of the chest.
        const float w = rig->Weight();
        m.armL        = m.armL + (80.0f - m.armL) * w;
        m.armR        = m.armR + (80.0f - m.armR) * w;
        m.armSideL *= 1.0f - w;
        m.armSideR *= 1.0f - w;
    }
    // Without a pivot on the character, a limb swings about where a person's would.
    const Vec3 shoulderL =
        LimbTop(root, pose.rootInverse, poses.PivotOf(BodyPart::ArmL)).value_or(Vec3(-0.3f, 1.4f, 0));
    const Vec3 shoulderR =
        LimbTop(root, pose.rootInverse, poses.PivotOf(BodyPart::ArmR)).value_or(Vec3(0.3f, 1.4f, 0));
    const Vec3 hipL =
        LimbTop(root, pose.rootInverse, poses.PivotOf(BodyPart::LegL)).value_or(Vec3(-0.12f, 0.75f, 0));
    const Vec3 hipR =
        LimbTop(root, pose.rootInverse, poses.PivotOf(BodyPart::LegR)).value_or(Vec3(0.12f, 0.75f, 0));
    const Vec3 waist((hipL + hipR) * 0.5f);
    const Vec3 centre(0.0f, waist.y + 0.25f, 0.0f);

    for (Mat4& m4 : pose.part) m4 = Mat4(1.0f);
    // A slimming body takes its arms in with it, so they hang at its sides, not beside them.
    float inward = 0.0f;
    if (const SceneObject* body = FindBody(root, poses)) {
        const SkinnedMesh* mesh  = body->Get<SkinnedMesh>();
        const Model*       model = body->Get<Model>();
        if (mesh && model && mesh->BlendShapeCount() > 0) {
            const float fat = std::clamp(mesh->GetBlendShapeWeight(0) / SkinnedMesh::kMaxWeight, 0.0f, 1.0f);
            inward          = 0.5f * model->size.x * (1.0f - SlimWidth(fat));
        }
    }
    pose.part[int(BodyPart::ArmL)] = glm::translate(Mat4(1.0f), Vec3(inward, 0, 0)) *
                                     About(shoulderL, Swing(m.armL, -m.armSideL, m.armIn));
    pose.part[int(BodyPart::ArmR)] = glm::translate(Mat4(1.0f), Vec3(-inward, 0, 0)) *
                                     About(shoulderR, Swing(m.armR, m.armSideR, -m.armIn));
    pose.part[int(BodyPart::BothArms)] =
        About((shoulderL + shoulderR) * 0.5f, Swing((m.armL + m.armR) * 0.5f, 0.0f));
    pose.part[int(BodyPart::LegL)] = About(hipL, Swing(m.legL, 0.0f));
    pose.part[int(BodyPart::LegR)] = About(hipR, Swing(m.legR, 0.0f));
    if (m.armSideL > 90.0f && m.armSideR > 90.0f) {
        // Arms overhead carry a lifted bar with them.
        pose.part[int(BodyPart::BothArms)] =
            glm::translate(Mat4(1.0f), Vec3(0, 0.1f * ((m.armSideL - 150.0f) / 25.0f), 0.1f));
    }
    const Quat body = glm::angleAxis(Rad(m.twist), Vec3(0, 1, 0)) *
                      glm::angleAxis(Rad(m.lean), Vec3(1, 0, 0)) * glm::angleAxis(Rad(m.flip), Vec3(1, 0, 0));
    pose.whole = glm::translate(Mat4(1.0f), m.shift) * About(centre, body);
}

// The model's own transform: its offset, and for a body its slimming blend shape.
// The scale of the nearest DrawScale above `object` (or on it), about that object's origin.
Mat4 Popped(const SceneObject& object) {
    int depth = 0;
    for (const SceneObject* o = &object; o && depth < 8; o = o->Parent(), ++depth) {
        const DrawScale* pop = o->Get<DrawScale>();
        if (!pop || !pop->IsActive()) continue;
        const float s = std::isfinite(pop->scale) ? std::max(0.0f, pop->scale) : 1.0f;
        if (s == 1.0f) return Mat4(1.0f);
        const Vec3 at = o->Position();
        return glm::translate(Mat4(1.0f), at) * glm::scale(Mat4(1.0f), Vec3(s)) *
               glm::translate(Mat4(1.0f), -at);
    }
    return Mat4(1.0f);
}

Mat4 ModelLocal(const Model& model, const SceneObject& object) {
    Mat4 local = glm::translate(Mat4(1.0f), model.center);
    if (const SkinnedMesh* mesh = object.Get<SkinnedMesh>(); mesh && mesh->BlendShapeCount() > 0) {
        // Weight 100 is the body as authored; 0 is the slim one.
        const float fat = mesh->GetBlendShapeWeight(0) / SkinnedMesh::kMaxWeight;
        const float xz  = SlimWidth(fat);
        local           = local * glm::scale(Mat4(1.0f), Vec3(xz, 1.0f, xz));
    }
    return local;
}

// What must stay in sight, and the sight lines to it: from the eye to points up its body.
struct SightLines {
    const SceneObject*  target = nullptr;
    Vec3                eye{0.0f};
    std::array<Vec3, 3> points{};
};

bool IsWithin(const SceneObject* object, const SceneObject* ancestor) {
    for (int depth = 0; object && depth < 16; object = object->Parent(), ++depth)
        if (object == ancestor) return true;
    return false;
}

// The segment from `a` to `b` passes through the unit shape `model` maps to the world, sized
// `size` (its bounding box), by the slab test in the shape's own space.
bool Crosses(const Mat4& model, const Vec3& size, const Vec3& a, const Vec3& b) {
    const Mat4 inverse = glm::inverse(model);
    const Vec3 p       = Vec3(inverse * Vec4(a, 1.0f));
    const Vec3 d       = Vec3(inverse * Vec4(b, 1.0f)) - p;
    const Vec3 half    = glm::max(size, Vec3(1e-4f)) * 0.5f;
    float      enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-8f) {
            if (p[i] < -half[i] || p[i] > half[i]) return false;
            continue;
        }
        float t0 = (-half[i] - p[i]) / d[i], t1 = (half[i] - p[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

bool HidesTarget(const SightLines& sight, const SceneObject& object, const Mat4& model, const Vec3& size) {
    if (!sight.target || IsWithin(&object, sight.target)) return false;
    for (const Vec3& point : sight.points)
        if (Crosses(model, size, sight.eye, point)) return true;
    return false;
}

// How much of a model that stands in the way still shows.
constexpr float kSeeThrough = 0.3f;

bool Finite(const Mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

} // namespace

void GatherScene(const Scene& scene, float aspect, const PoseTable& table, DrawList& out) {
    out.Clear();
    SightLines sight;
    if (const SceneLook* look = scene.FindComponent<SceneLook>()) {
        out.look.sky           = look->sky;
        out.look.ambientTop    = look->ambientTop;
        out.look.ambientBottom = look->ambientBottom;
        out.look.sunColor      = look->sunColor;
        if (glm::length(look->sunDirection) > 1e-4f && IsFinite(look->sunDirection))
            out.look.sunDirection = glm::normalize(look->sunDirection);
    }
    if (const Camera* camera = scene.FindComponent<Camera>(); camera) {
        const Camera* main = Camera::Main(scene);
        if (main) camera = main;
        out.hasCamera      = true;
        out.view           = camera->View(aspect);
        out.projection     = camera->Projection(aspect);
        out.cameraPosition = camera->Eye(aspect);
        out.focus          = camera->Focus();
        if (const SceneObject* target = camera->keepInSight.Get(); target && target->ActiveInHierarchy()) {
            sight.target  = target;
            sight.eye     = out.cameraPosition;
            const Vec3 at = target->Position();
            sight.points  = {at + Vec3(0, 0.45f, 0), at + Vec3(0, 1.0f, 0), at + Vec3(0, 1.6f, 0)};
        }
    }

    static thread_local std::vector<Model*>                         models;
    static thread_local std::unordered_map<uint32_t, CharacterPose> poses;
    models.clear();
    poses.clear();
    scene.FindAllComponents<Model>(models);
    for (const Model* model : models) {
        const SceneObject& object = model->Object();
        if (!object.ActiveInHierarchy()) continue;
        if (model->color.w <= 0.001f) continue;

        // The character this part belongs to, if any, and which part it is.
        const SceneObject* root  = nullptr;
        BodyPart           part  = BodyPart::None;
        int                depth = 0;
        for (const SceneObject* o = &object; o && depth < 8; o = o->Parent(), ++depth) {
            if (o->Get<Animator>()) {
                root = o;
                break;
            }
            if (part == BodyPart::None) part = table.PartOf(o->Name());
        }
        Mat4 world;
        if (root) {
            const Animator* animator = root->Get<Animator>();
            auto [it, fresh]         = poses.try_emplace(root->Id());
            if (fresh) BuildPose(*root, *animator, table, it->second);
            const CharacterPose& pose = it->second;
            const Mat4           limb =
                part == BodyPart::None || part == BodyPart::Body ? Mat4(1.0f) : pose.part[int(part)];
            world = pose.rootWorld * pose.whole * limb * pose.rootInverse * object.WorldMatrix();
        } else {
            world = object.WorldMatrix();
        }
        if (DrawScale::Active() > 0) world = Popped(object) * world;
        world = world * ModelLocal(*model, object);
        if (!Finite(world)) continue;

        ShapeInstance instance;
        instance.model = world;
        instance.size  = Vec4(model->size, model->castsShadow ? 1.0f : 0.0f);
        instance.color = glm::clamp(model->color, Color(0.0f), Color(1.0f));
        const auto shape =
            static_cast<size_t>(std::clamp(static_cast<int>(model->shape), 0, kModelShapeCount - 1));
        if (instance.color.w >= 0.999f && HidesTarget(sight, object, world, model->size)) {
            // In the way: drawn see-through; its shadow stays (an instance the colour pass skips).
            if (model->castsShadow) {
                ShapeInstance shadow = instance;
                shadow.size.w        = kShadowOnly;
                out.opaque[shape].push_back(shadow);
            }
            instance.color.w = kSeeThrough;
            instance.size.w  = 0.0f;
            out.transparent[shape].push_back(instance);
            continue;
        }
        (instance.color.w < 0.999f ? out.transparent : out.opaque)[shape].push_back(instance);
    }
    // Shadow casters first: the shadow pass draws only that front part of each batch.
    for (size_t s = 0; s < out.opaque.size(); ++s) {
        auto&      batch = out.opaque[s];
        const auto split = std::stable_partition(batch.begin(), batch.end(),
                                                 [](const ShapeInstance& i) { return i.size.w > 0.5f; });
        out.casters[s]   = static_cast<size_t>(split - batch.begin());
    }
}

} // namespace gym
