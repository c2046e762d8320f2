// SceneServices: what the components of a scene reach through it. The engine that makes a scene
// hands it its services (the platform systems, the clock, the sequence and tween runners) as
// it hands it its destroy hook, so a component finds its system through its own scene, whichever
// engine is running, and two engines in one process never see each other's systems.
//
// Services are found by their type (one address per type, compared by pointer; no casts), and
// a system that handles a component type hears when components of that exact type become
// active and stop being active, so that components need not register themselves.
#pragma once

#include <cstddef>
#include <vector>

namespace gym {

class Component;

namespace detail {
template <class T>
inline constexpr char kServiceTag = 0;
} // namespace detail

// One address per service type: the key a service is provided and found under.
template <class T>
constexpr const void* ServiceKeyOf() {
    return &detail::kServiceTag<T>;
}

// Hears the activation of the component types it watches (SceneServices::Watch).
class ComponentWatcher {
public:
    // Right after the component's OnActivate, while it is still active.
    virtual void OnComponentActivated(Component&) {}
    // Right before the component's OnDeactivate (it already reads as inactive).
    virtual void OnComponentDeactivated(Component&) {}

protected:
    ~ComponentWatcher() = default;
};

class SceneServices {
public:
    SceneServices()                                = default;
    SceneServices(const SceneServices&)            = delete;
    SceneServices& operator=(const SceneServices&) = delete;

    // The service of type T, or none. The first one provided wins.
    template <class T>
    T* Find() const {
        return static_cast<T*>(Find(ServiceKeyOf<T>()));
    }
    void* Find(const void* key) const {
        for (const Entry& e : m_services) {
            if (e.key == key) return e.service;
        }
        return nullptr;
    }
    template <class T>
    void Provide(T& service) {
        Provide(ServiceKeyOf<T>(), &service);
    }
    void Provide(const void* key, void* service);
    void Withdraw(const void* key, const void* service);

    // `watcher` hears components whose TypeKey() is `componentType`, in the order watchers
    // were added.
    void Watch(const void* componentType, ComponentWatcher& watcher);
    void Unwatch(ComponentWatcher& watcher);
    bool IsWatched(const void* componentType) const;

    // Called by the scene.
    void Activated(Component& component) const;
    void Deactivated(Component& component) const;

private:
    struct Entry {
        const void* key;
        void*       service;
    };
    struct Watching {
        const void*       type;
        ComponentWatcher* watcher;
    };
    std::vector<Entry>    m_services;
    std::vector<Watching> m_watchers;
};

} // namespace gym
