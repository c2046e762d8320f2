// AnimationSystem: the platform service that runs every active Animator once per frame, after
// the frame's updates (headless too, so events fire at the same game times), and owns the
// library of animation graphs that animators name.
//
//     AnimationSystem anim;
//     anim.Library().LoadFolder("assets/anim", error);
//     engine.AddSystem(anim);
#pragma once

#include <vector>

#include "platform/anim/AnimationLibrary.h"
#include "platform/engine/Engine.h"

namespace gym {

class Animator;

class AnimationSystem : public EngineSystem {
public:
    AnimationSystem();
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&)            = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    AnimationLibrary&       Library() { return m_library; }
    const AnimationLibrary& Library() const { return m_library; }

    void OnSceneActivated(Scene& scene) override;
    void OnSceneClosing(Scene& scene) override;
    void AfterFrame(float delta) override;

    // Animators join when activated and leave when deactivated (the scene tells this system).
    void OnComponentActivated(Component& component) override;
    void OnComponentDeactivated(Component& component) override;
    // Installed after its scene woke up: takes the running animators at its first step.
    void   OnJoined(Scene&) override {}
    void   Track(Animator& animator);
    void   Untrack(Animator& animator);
    size_t TrackedCount() const;

private:
    void Compact();
    void AdoptRunningAnimators(Scene& scene);

    AnimationLibrary                   m_library;
    std::vector<Ref<Animator>>         m_animators;
    std::vector<const AnimationEvent*> m_due; // reused by every step
    const Scene*                       m_scene = nullptr;
};

} // namespace gym
