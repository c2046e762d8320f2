/*
 * Steps the active animators of the current scene once per frame. Activation and deactivation only
 * switch a flag on the animator and, if needed, append a list entry; stale entries stay until
 * Compact runs at the start of a frame or the scene changes. All steps share m_due, so its
 * contents last for one animator's step only.
 */
#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"

namespace gym {

AnimationSystem::AnimationSystem() { Watch<Animator>(); }

AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::OnComponentActivated(Component& component) {
    if (auto* animator = ComponentCast<Animator>(&component)) Track(*animator);
}

void AnimationSystem::OnComponentDeactivated(Component& component) {
    if (auto* animator = ComponentCast<Animator>(&component)) Untrack(*animator);
}

void AnimationSystem::OnSceneActivated(Scene& scene) {
    m_animators.clear();
    m_scene = &scene;
}

void AnimationSystem::OnSceneClosing(Scene&) {
    for (const Ref<Animator>& ref : m_animators) {
        // Lets Track list the animator again, should it outlive this scene.
        if (Animator* a = ref.Get()) a->m_listed = false;
    }
    m_animators.clear();
    m_scene = nullptr;
}

void AnimationSystem::Track(Animator& animator) {
    if (animator.m_tracked) return;
    animator.m_tracked = true;
    // An animator switched off and on before Compact runs still has its entry; a second one would
    // step it twice a frame.
    if (!animator.m_listed) {
        animator.m_listed = true;
        m_animators.emplace_back(animator);
    }
}

// The entry stays, since an event's operation can lead here while AfterFrame walks the list.
void AnimationSystem::Untrack(Animator& animator) { animator.m_tracked = false; }

size_t AnimationSystem::TrackedCount() const {
    size_t n = 0;
    for (const Ref<Animator>& ref : m_animators) {
        if (const Animator* a = ref.Get(); a && a->m_tracked) ++n;
    }
    return n;
}

// Shifts the kept entries forward in their old order: with B untracked, A B C becomes A C.
void AnimationSystem::Compact() {
    size_t kept = 0;
    for (size_t i = 0; i < m_animators.size(); ++i) {
        Animator* a = m_animators[i].Get();
        if (!a) continue;
        if (!a->m_tracked) {
            a->m_listed = false;
            continue;
        }
        m_animators[kept++] = m_animators[i];
    }
    m_animators.resize(kept);
}

void AnimationSystem::AdoptRunningAnimators(Scene& scene) {
    // Installed after the scene woke up: take the animators that are already running.
    std::vector<Animator*> running;
    scene.FindAllComponents<Animator>(running);
    for (Animator* a : running) Track(*a);
    m_scene = &scene;
}

void AnimationSystem::AfterFrame(float delta) {
    Engine* engine = Host();
    Scene*  scene  = engine ? engine->CurrentScene() : nullptr;
    if (!scene) return;
    if (scene != m_scene) AdoptRunningAnimators(*scene);
    Compact();
    // Animators that join during the step (made by an event's operation) start next frame.
    const size_t count = m_animators.size();
    // Goes by index and fetches each animator afresh, because an operation may grow the vector or
    // end an animator further on.
    for (size_t i = 0; i < count; ++i) {
        Animator* a = m_animators[i].Get();
        if (a && a->m_tracked && a->IsActive()) a->Step(delta, m_due);
    }
}

} // namespace gym
