// Scene: owns its root objects and runs the lifecycle of everything in it.
//
// Lifecycle, defined once for the whole program:
//  - an object that enters the scene active in the hierarchy gets, object by object, depth
//    first, for each component: OnCreate (first time only) then OnActivate. An object that
//    enters inactive gets OnCreate the first time it becomes active;
//  - OnStart runs once, before the component's first OnFrame, in the start-up step of the
//    frame after the component was activated (components activated during that start-up step
//    itself start in the same step);
//  - deactivating an object or an ancestor runs OnDeactivate on its active components;
//  - destroying runs OnDeactivate (where active) then OnDestroy, takes effect at once (refs
//    read none) and frees the memory at the end of the frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneServices.h"

namespace gym {

// Told while a scene destroys components and objects; the engine installs one that ends their
// sequences and tweens.
class DestroyHook {
public:
    virtual void OnComponentDestroyed(Component& component) = 0;
    virtual void OnObjectDestroyed(SceneObject& object)     = 0;

protected:
    ~DestroyHook() = default;
};

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&)            = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return m_name; }

    // Creates an empty object under `parent` (none: at the root).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Takes an object tree into the scene under `parent` and runs its lifecycle when the
    // scene is live; a scene still being built runs it all when it goes live (GoLive).
    SceneObject& Adopt(std::unique_ptr<SceneObject> root, SceneObject* parent = nullptr);
    void         GoLive();
    bool         IsLive() const { return m_live; }

    void Destroy(SceneObject& object);
    void SetDestroyHook(DestroyHook* hook) { m_destroyHook = hook; }
    // The services of the engine that plays this scene (none: a scene on its own, whose
    // components find no system). Set before the scene wakes up.
    void                 SetServices(const SceneServices* services) { m_services = services; }
    const SceneServices* Services() const { return m_services; }
    // The system or service of type T that serves this scene, or none.
    template <class T>
    T* System() const {
        return m_services ? m_services->Find<T>() : nullptr;
    }
    // Destroys every object (their notifications run) and frees them; the scene stays usable.
    void Clear();

    size_t       RootCount() const { return m_roots.size(); }
    SceneObject* Root(size_t index) const { return index < m_roots.size() ? m_roots[index].get() : nullptr; }
    SceneObject* FindRoot(std::string_view name) const;

    // Searches, in scene order (roots in order, each tree depth first).
    void         FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindComponent() const {
        for (Component* c : m_components) {
            if (c && c->IsActive()) {
                if (auto* t = ComponentCast<T>(c)) return t;
            }
        }
        return nullptr;
    }
    template <class T>
    void FindAllComponents(std::vector<T*>& out) const {
        for (Component* c : m_components) {
            if (c && c->IsActive()) {
                if (auto* t = ComponentCast<T>(c)) out.push_back(t);
            }
        }
    }
    // Every object in scene order, active or not.
    void ForEachObject(const std::function<void(SceneObject&)>& visit) const;

    // A dispatch over active, started components, in creation order: all of them, or those
    // whose type overrides the per-frame notification `call`. Components added during a
    // dispatch are not called until they have started.
    template <class Fn>
    void ForEachRunning(Fn&& fn) {
        Dispatch(m_components, fn);
    }
    template <class Fn>
    void ForEachRunning(FrameCall call, Fn&& fn) {
        Dispatch(m_calls[static_cast<size_t>(call)], fn);
    }
    // How many components, live or destroyed this frame, are on the list of `call`.
    size_t FrameCallCount(FrameCall call) const { return m_calls[static_cast<size_t>(call)].size(); }
    // Runs OnStart for every component activated since the last call; true if any ran.
    bool RunPendingStarts();
    // Frees destroyed objects and compacts the dispatch list.
    void Reclaim();

    // Internal to the platform: lifecycle transitions.
    void OnObjectAdded(SceneObject& root);
    void OnActiveChanged(SceneObject& object);
    void OnComponentAdded(Component& component);
    void OnComponentEnabledChanged(Component& component);

private:
    friend class SceneObject;
    template <class Fn>
    static void Dispatch(const std::vector<Component*>& list, Fn& fn) {
        const size_t count = list.size();
        for (size_t i = 0; i < count; ++i) {
            Component* c = list[i];
            if (c && c->m_started && c->m_activeNotified) fn(*c);
        }
    }
    void Register(Component& c);
    void Activate(Component& c);
    void Deactivate(Component& c);
    void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const;
    void RefreshHierarchy(SceneObject& root, std::vector<SceneObject*>& changed);

    std::string                               m_name;
    DestroyHook*                              m_destroyHook = nullptr;
    const SceneServices*                      m_services    = nullptr;
    bool                                      m_live        = false;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
    std::vector<Component*>                   m_components;             // creation order; null once destroyed
    std::vector<Component*>                   m_calls[kFrameCallKinds]; // the same, per notification
    size_t                                    m_deadComponents = 0;
    std::vector<Ref<Component>>               m_pendingStart;
    std::vector<Ref<Component>>               m_startBatch;
    std::vector<std::unique_ptr<SceneObject>> m_graveyard;

    // Reused lists for walks over a subtree; walks nest when a notification changes the tree.
    class Scratch {
    public:
        explicit Scratch(Scene& scene);
        ~Scratch();
        Scratch(const Scratch&)                              = delete;
        Scratch&                   operator=(const Scratch&) = delete;
        std::vector<SceneObject*>& list;

    private:
        Scene& m_scene;
    };
    std::vector<std::unique_ptr<std::vector<SceneObject*>>> m_scratch;
    size_t                                                  m_scratchDepth = 0;
};

// The scene being played (the current engine's), or none: for the searches of code that has
// no object at hand. The engine provides it.
Scene* PlayingScene();

} // namespace gym
