// SceneObject: a node of the scene with a name, a tag, an active flag, a transform in a
// parent/child hierarchy, and components. Objects are owned by their parent or their scene.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/util/Handle.h"

namespace gym {

class Scene;
class Template;

class SceneObject : public Tracked {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject();
    SceneObject(const SceneObject&)            = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // A number that names this object for the whole run; never reused.
    uint32_t Id() const { return m_id; }

    const std::string& Name() const { return m_name; }
    void               SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void               SetTag(std::string tag);
    bool               HasTag(std::string_view tag) const { return m_tag == tag; }
    // The tag objects have until they are given one.
    static constexpr std::string_view kUntagged = "Untagged";
    // How many objects below this one (itself left out) have a tag other than kUntagged: a
    // search by tag skips the subtrees that have none.
    uint32_t TaggedBelow() const { return m_taggedBelow; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool IsDestroyed() const { return m_destroyed; }

    Scene* GetScene() const { return m_scene; }

    // Transform. Local values are relative to the parent; world values to the scene. World
    // values are cached: computed when first read after a change of this object's or an
    // ancestor's local values or parent.
    const Vec3& LocalPosition() const { return m_localPosition; }
    const Quat& LocalRotation() const { return m_localRotation; }
    const Vec3& LocalScale() const { return m_localScale; }
    // Setting a value the object already has (to the bit) changes nothing, and the world
    // values cached here and below stay as they are.
    void SetLocalPosition(const Vec3& p) { SetLocal(m_localPosition, p); }
    void SetLocalRotation(const Quat& r) { SetLocal(m_localRotation, glm::normalize(r)); }
    void SetLocalScale(const Vec3& s) { SetLocal(m_localScale, s); }

    // Grows with every change of this object's local values or of its parent: the world pose
    // of an object whose stamp and its ancestors' are as they were is what it was.
    uint64_t PoseStamp() const { return m_poseStamp; }

    Vec3 Position() const { return Vec3(World().matrix[3]); }
    Quat Rotation() const { return World().rotation; }
    Vec3 LossyScale() const { return World().scale; }
    Mat4 WorldMatrix() const { return World().matrix; }
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void LookAt(const Vec3& target, const Vec3& up = kWorldUp);
    Vec3 Forward() const { return Rotation() * kWorldForward; }
    Vec3 Right() const { return Rotation() * kWorldRight; }
    Vec3 Up() const { return Rotation() * kWorldUp; }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;

    // Hierarchy.
    SceneObject* Parent() const { return m_parent; }
    size_t       ChildCount() const { return m_children.size(); }
    SceneObject* Child(size_t index) const {
        return index < m_children.size() ? m_children[index].get() : nullptr;
    }
    SceneObject* FindChild(std::string_view name) const;
    // Moves this object under `parent` (none: to the scene root), keeping its world pose when
    // `keepWorldPose` is set. Refused (false) for a parent inside this object's own subtree.
    bool SetParent(SceneObject* parent, bool keepWorldPose = true);
    bool IsDescendantOf(const SceneObject& ancestor) const;
    // Takes a new object tree as the last child; in a live scene its lifecycle runs.
    SceneObject& AdoptChild(std::unique_ptr<SceneObject> child);
    // Moves this object in front of its siblings (drawn last, hit first).
    void   BringToFront();
    size_t SiblingIndex() const;
    // Moves this object to place `index` among its siblings (the last place when beyond it).
    void SetSiblingIndex(size_t index);

    // Components.
    size_t     ComponentCount() const { return m_components.size(); }
    Component* ComponentAt(size_t index) const {
        return index < m_components.size() ? m_components[index].get() : nullptr;
    }
    Component& AddComponent(std::unique_ptr<Component> component);
    template <class T, class... Args>
    T& Add(Args&&... args) {
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // The first live component of type T on this object.
    template <class T>
    T* Get() const {
        for (const auto& c : m_components) {
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetAll(std::vector<T*>& out) const {
        for (const auto& c : m_components) {
            if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        }
    }
    // The first component of type T on this object or below it, depth first.
    template <class T>
    T* GetInChildren(bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy && m_scene) return nullptr;
        if (T* t = Get<T>()) return t;
        for (const auto& child : m_children) {
            if (!includeInactive && !child->m_activeSelf) continue;
            if (T* t = child->GetInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_activeSelf) return;
        GetAll<T>(out);
        for (const auto& child : m_children) child->GetAllInChildren<T>(out, includeInactive);
    }

    // The template this tree was copied from (roots of copies only): where it goes back as a
    // spare once destroyed. Set by Instantiate.
    const Template* SourceTemplate() const { return m_source; }
    void            SetSourceTemplate(const Template* source) { m_source = source; }

    // The path of names from the scene root, joined by '/', with [k] where siblings share
    // a name (k counts from 0 among those siblings).
    std::string Path() const;

private:
    friend class Scene;
    friend class TemplateCopier;

    std::unique_ptr<SceneObject> Detach();
    void                         AttachChild(std::unique_ptr<SceneObject> child, size_t at);
    // Adds `delta` to the count of tagged objects below every ancestor of this object.
    void     CountTaggedAbove(int64_t delta);
    uint32_t TaggedInTree() const { return m_taggedBelow + (m_tag != kUntagged ? 1u : 0u); }

    // The world pose, with the dirty flags of the cache. Invariant: the descendants of a dirty
    // object are dirty, so marking stops at the first object that already is.
    struct WorldCache {
        Mat4 matrix{1.0f};
        Mat4 inverse{1.0f};
        Quat rotation = IdentityRotation();
        Vec3 scale{1.0f};
        bool dirty        = true;
        bool inverseDirty = true;
    };
    const WorldCache& World() const;
    const Mat4&       InverseWorldMatrix() const;
    void              MarkWorldDirty();
    // A change of the local values or the parent: stamped, and the world cache marked.
    void PoseChanged() {
        m_poseStamp = ++s_poseClock;
        MarkWorldDirty();
    }
    template <class T>
    void SetLocal(T& value, const T& to) {
        if (std::memcmp(&value, &to, sizeof(T)) == 0) return;
        value = to;
        PoseChanged();
    }

    static uint32_t NextId();

    uint32_t        m_id;
    const Template* m_source = nullptr; // the template this tree was copied from (roots only)
    std::string     m_name;
    std::string     m_tag{kUntagged};
    uint32_t        m_taggedBelow       = 0;
    bool            m_activeSelf        = true;
    bool            m_activeInHierarchy = false; // only objects in a scene are ever active
    bool            m_destroyed         = false;

    Vec3                   m_localPosition{0.0f};
    Quat                   m_localRotation = IdentityRotation();
    Vec3                   m_localScale{1.0f};
    mutable WorldCache     m_world;
    uint64_t               m_poseStamp = 0;
    static inline uint64_t s_poseClock = 0; // the last stamp given, over every scene

    Scene*                                    m_scene  = nullptr;
    SceneObject*                              m_parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<Component>>   m_components;
};

} // namespace gym
