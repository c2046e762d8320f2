// Singleton: base of the level scene's managers, which are ordinary components reached from
// anywhere through Instance():
//
//     class GameManager : public Singleton<GameManager> { ... };
//
//     if (GameManager* game = GameManager::Instance()) game->...;
//
// Instance() finds the scene's one active component of type T and remembers it (weakly: once
// that component is destroyed, for example with its scene, the next access finds the manager
// of the new scene). It never creates a manager: the scene must contain it. It returns none
// when the scene has no manager of that type, or, for the access that resolves it, when it
// has two or more (logged as an error). Callers skip their action on none, and ask again each
// time rather than keeping the result.
#pragma once

#include <vector>

#include "platform/log/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
#include "platform/util/Handle.h"

namespace gym {

template <class T>
class Singleton : public ComponentOf<T> {
public:
    // Everything runs on the game's one thread: no lock.
    static T* Instance() {
        // Remembered for the scene being played: another game's instance (two engines in
        // one process) is looked up again. During a teardown no scene is played.
        const Scene* scene = PlayingScene();
        if (T* remembered = s_instance.Get(); remembered && (!scene || remembered->GetScene() == scene)) {
            return remembered;
        }
        if (!scene) return nullptr;

        s_instance = Ref<T>(scene->FindComponent<T>());
        std::vector<T*> active;
        scene->FindAllComponents<T>(active);
        if (active.size() > 1) {
            // The first one found stays remembered: the next access returns it.
            Log::Error("[Singleton] Something went really wrong  - there should never be more "
                       "than 1 singleton! Reopening the Init scene and destroying all instances");
            return nullptr;
        }
        return s_instance.Get();
    }

protected:
    Singleton()                            = default;
    Singleton(const Singleton&)            = default;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline Ref<T> s_instance;
};

} // namespace gym
