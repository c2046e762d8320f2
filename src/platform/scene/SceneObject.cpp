/*
 * Keeps the object tree consistent: parent links, ownership in sibling lists, cached world poses
 * and counts of tagged descendants. Detach and AttachChild are the two halves of moving a subtree,
 * and each updates the counts of the ancestors on its side. World poses are worked out on demand
 * through the parent chain, and the world-space setters convert to local values first. Lifecycle
 * effects are left to the scene, which is told after the tree or a flag has changed.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/scene/Scene.h"

namespace gym {

namespace {
// One counter serves all scenes and has no locking, so objects must be created on one thread at a
// time.
uint32_t g_nextObjectId = 1;
} // namespace

uint32_t SceneObject::NextId() { return g_nextObjectId++; }

SceneObject::SceneObject(std::string name) : m_id(NextId()), m_name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then components, so nothing outlives what it hangs on.
    m_children.clear();
    m_components.clear();
}

void SceneObject::SetTag(std::string tag) {
    const bool was = m_tag != kUntagged;
    m_tag          = std::move(tag);
    const bool now = m_tag != kUntagged;
    // Ancestors count whether an object is tagged, not which tag it has, so going from one tag to
    // another changes nothing above.
    if (was != now) CountTaggedAbove(now ? 1 : -1);
}

// Applies to the ancestors only, never to this object's own count. Detaching a subtree with 3
// tagged objects passes -3, turning a parent's 5 into 2; the signed 64-bit sum makes the
// subtraction work on an unsigned field.
void SceneObject::CountTaggedAbove(int64_t delta) {
    if (delta == 0) return;
    for (SceneObject* p = m_parent; p; p = p->m_parent)
        p->m_taggedBelow = uint32_t(int64_t(p->m_taggedBelow) + delta);
}

Scene* Component::GetScene() const { return m_object ? m_object->GetScene() : nullptr; }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_destroyed) return;
    m_enabled = enabled;
    if (m_object && m_object->GetScene()) m_object->GetScene()->OnComponentEnabledChanged(*this);
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active || m_destroyed) return;
    m_activeSelf = active;
    // Outside a scene only the flag is stored; RefreshHierarchy reads it once the object is in a
    // live scene.
    if (m_scene) m_scene->OnActiveChanged(*this);
}

const SceneObject::WorldCache& SceneObject::World() const {
    if (!m_world.dirty) return m_world;
    // Applied to a point from right to left: scale, then rotation, then translation.
    const Mat4 local = glm::translate(Mat4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                       glm::scale(Mat4(1.0f), m_localScale);
    if (m_parent) {
        const WorldCache& parent = m_parent->World();
        m_world.matrix           = parent.matrix * local;
        m_world.rotation         = glm::normalize(parent.rotation * m_localRotation);
        // A per-axis product, so 2 under 3 gives 6. Under a rotated parent with uneven scale the
        // matrix also holds shear, which this value cannot express.
        m_world.scale            = parent.scale * m_localScale;
    } else {
        m_world.matrix   = local;
        m_world.rotation = m_localRotation;
        m_world.scale    = m_localScale;
    }
    m_world.dirty        = false;
    // The inverse is left stale here and computed only when InverseWorldMatrix asks for it.
    m_world.inverseDirty = true;
    return m_world;
}

const Mat4& SceneObject::InverseWorldMatrix() const {
    const WorldCache& world = World();
    if (world.inverseDirty) {
        m_world.inverse      = glm::inverse(world.matrix);
        m_world.inverseDirty = false;
    }
    return m_world.inverse;
}

void SceneObject::MarkWorldDirty() {
    // Stopping early relies on a dirty object having no clean descendants. That holds because
    // World refreshes the parent before it marks a child clean.
    if (m_world.dirty) return;
    m_world.dirty = true;
    for (auto& child : m_children) child->MarkWorldDirty();
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const { return Vec3(WorldMatrix() * Vec4(local, 1.0f)); }

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    return Vec3(InverseWorldMatrix() * Vec4(world, 1.0f));
}

void SceneObject::SetPosition(const Vec3& world) {
    SetLocal(m_localPosition, m_parent ? m_parent->InverseTransformPoint(world) : world);
}

void SceneObject::SetRotation(const Quat& world) {
    // World multiplies parent rotation by local rotation, so the parent's inverse on the left
    // recovers the local part.
    SetLocal(m_localRotation,
             m_parent ? glm::normalize(glm::inverse(m_parent->Rotation()) * world) : glm::normalize(world));
}

void SceneObject::LookAt(const Vec3& target, const Vec3& up) {
    const Vec3 direction = target - Position();
    // A target at the object's own position gives no direction, so the rotation is kept.
    if (glm::length(direction) > 1e-6f) SetRotation(LookRotation(direction, up));
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (const auto& child : m_children) {
        if (child->m_name == name && !child->m_destroyed) return child.get();
    }
    return nullptr;
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
    for (const SceneObject* p = m_parent; p; p = p->m_parent) {
        if (p == &ancestor) return true;
    }
    return false;
}

std::unique_ptr<SceneObject> SceneObject::Detach() {
    std::vector<std::unique_ptr<SceneObject>>* siblings = nullptr;
    if (m_parent) {
        siblings = &m_parent->m_children;
    } else if (m_scene) {
        siblings = &m_scene->m_roots;
    }
    if (!siblings) return nullptr;
    // Searched from the end: a scene closing takes its roots away last first, so each is found
    // at once and the whole teardown stays linear.
    auto it =
        std::find_if(siblings->rbegin(), siblings->rend(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings->rend()) return nullptr;
    // Ownership is taken before the erase, which would otherwise delete this object while its
    // method is running.
    std::unique_ptr<SceneObject> self = std::move(*it);
    // A reverse iterator's base is one past its element. For B in [A, B, C], it.base() is C and
    // next(it).base() is B, the one to erase.
    siblings->erase(std::next(it).base());
    // Has to come before the parent link is cleared, since the count climbs through it.
    CountTaggedAbove(-int64_t(TaggedInTree()));
    m_parent = nullptr;
    PoseChanged();
    return self;
}

void SceneObject::AttachChild(std::unique_ptr<SceneObject> child, size_t at) {
    // Linked first, because the tag count on the next line climbs from the new parent.
    child->m_parent = this;
    child->CountTaggedAbove(child->TaggedInTree());
    child->PoseChanged();
    at = std::min(at, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
}

bool SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
    // Already being under that parent counts as success; a destroyed object cannot be moved
    // elsewhere.
    if (parent == m_parent || m_destroyed) return parent == m_parent;
    // Moving an object below itself or its own descendant would close a loop in the tree.
    if (parent && (parent == this || parent->IsDescendantOf(*this))) return false;
    if (parent && parent->m_scene != m_scene) return false;
    // Read before Detach, as these values depend on the old parent.
    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();
    const Vec3 worldScale    = LossyScale();

    std::unique_ptr<SceneObject> self = Detach();
    if (!self) return false;
    if (parent) {
        parent->AttachChild(std::move(self), parent->m_children.size());
    } else {
        m_scene->m_roots.push_back(std::move(self));
    }
    if (keepWorldPose) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vec3 parentScale = parent ? parent->LossyScale() : Vec3(1.0f);
        // Divided per axis: world scale 6 under a parent scale of 2 becomes local 3.
        SetLocalScale(worldScale / glm::max(parentScale, Vec3(1e-6f)));
    }
    // The new parent may differ in active state, so the subtree is refreshed; only objects whose
    // state flips are notified.
    if (m_scene) m_scene->OnActiveChanged(*this);
    return true;
}

SceneObject& SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
    SceneObject& adopted = *child;
    AttachChild(std::move(child), m_children.size());
    // Without a scene the child just joins the tree, and its components are registered when the
    // whole tree is adopted.
    if (m_scene) m_scene->OnObjectAdded(adopted);
    return adopted;
}

size_t SceneObject::SiblingIndex() const {
    const auto& siblings = m_parent ? m_parent->m_children : m_scene->m_roots;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) return i;
    }
    return 0;
}

void SceneObject::BringToFront() {
    auto* siblings = m_parent ? &m_parent->m_children : (m_scene ? &m_scene->m_roots : nullptr);
    if (!siblings) return;
    auto it =
        std::find_if(siblings->begin(), siblings->end(), [this](const auto& p) { return p.get() == this; });
    // The others keep their order: moving B in [A, B, C, D] gives [A, C, D, B].
    if (it != siblings->end()) std::rotate(it, it + 1, siblings->end());
}

void SceneObject::SetSiblingIndex(size_t index) {
    auto* siblings = m_parent ? &m_parent->m_children : (m_scene ? &m_scene->m_roots : nullptr);
    if (!siblings || siblings->empty()) return;
    const auto to = siblings->begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings->size() - 1));
    auto       it =
        std::find_if(siblings->begin(), siblings->end(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings->end() || it == to) return;
    // The rotated range depends on the direction. In [A, B, C, D], A to index 2 gives [B, C, A,
    // D], and D to index 1 gives [A, D, B, C].
    if (it < to) {
        std::rotate(it, it + 1, to + 1);
    } else {
        std::rotate(to, it, it + 1);
    }
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    // Set before the scene is told, because activation reads the owner through this pointer.
    component->m_object = this;
    Component& added    = *component;
    m_components.push_back(std::move(component));
    if (m_scene) m_scene->OnComponentAdded(added);
    return added;
}

std::string SceneObject::Path() const {
    std::string segment  = m_name;
    const auto* siblings = m_parent ? &m_parent->m_children : (m_scene ? &m_scene->m_roots : nullptr);
    if (siblings) {
        int index = 0, same = 0;
        for (const auto& s : *siblings) {
            if (s->m_name != m_name) continue;
            if (s.get() == this) index = same;
            ++same;
        }
        // The index appears only where siblings share the name: the second of two "Door" objects
        // under "Hall" gives "Hall/Door[1]", a single one "Hall/Door".
        if (same > 1) {
            segment.push_back('[');
            segment.append(std::to_string(index));
            segment.push_back(']');
        }
    }
    if (!m_parent) return segment;
    std::string path = m_parent->Path();
    path.push_back('/');
    path.append(segment);
    return path;
}

} // namespace gym
