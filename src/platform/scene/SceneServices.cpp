/*
 * Keeps two plain lists, services by key and watchers by component type, both searched from front
 * to back by pointer comparison. Neither list owns what it points to, so whoever adds an entry
 * must take it out before the object dies.
 */
#include "platform/scene/SceneServices.h"

#include <algorithm>

#include "platform/scene/Component.h"

namespace gym {

// A repeated pair is ignored. A second service under the same key waits behind the first, and Find
// reaches it once the first is withdrawn.
void SceneServices::Provide(const void* key, void* service) {
    for (const Entry& e : m_services) {
        if (e.key == key && e.service == service) return;
    }
    m_services.push_back({key, service});
}

void SceneServices::Withdraw(const void* key, const void* service) {
    std::erase_if(m_services, [&](const Entry& e) { return e.key == key && e.service == service; });
}

void SceneServices::Watch(const void* componentType, ComponentWatcher& watcher) {
    for (const Watching& w : m_watchers) {
        if (w.type == componentType && w.watcher == &watcher) return;
    }
    m_watchers.push_back({componentType, &watcher});
}

void SceneServices::Unwatch(ComponentWatcher& watcher) {
    std::erase_if(m_watchers, [&](const Watching& w) { return w.watcher == &watcher; });
}

bool SceneServices::IsWatched(const void* componentType) const {
    return std::any_of(m_watchers.begin(), m_watchers.end(),
                       [&](const Watching& w) { return w.type == componentType; });
}

void SceneServices::Activated(Component& component) const {
    if (m_watchers.empty()) return;
    const void* type = component.TypeKey();
    // Walks by index and reads the size again each turn, because a watcher may call Watch from its
    // callback and make the vector reallocate.
    for (size_t i = 0; i < m_watchers.size(); ++i) {
        if (m_watchers[i].type == type) m_watchers[i].watcher->OnComponentActivated(component);
    }
}

void SceneServices::Deactivated(Component& component) const {
    if (m_watchers.empty()) return;
    const void* type = component.TypeKey();
    for (size_t i = 0; i < m_watchers.size(); ++i) {
        if (m_watchers[i].type == type) m_watchers[i].watcher->OnComponentDeactivated(component);
    }
}

} // namespace gym
