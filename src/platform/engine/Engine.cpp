/*
 * Runs the frame loop around one current scene and moves between scenes. The ways to change the
 * scene (NewScene, LoadSceneNow, a pending load, an asynchronous load) all end in Replace, which
 * tears down the old scene and wakes the new one. A Running guard makes an engine current while
 * its code runs, and InstallCurrent then points the platform's static calls at that engine's
 * parts. LoadScene, LoadSceneAsync and DestroyLater only record a request, which a later point in
 * Step carries out. Systems are held as plain pointers and detach themselves, so engine and system
 * may be destroyed in either order.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/log/Log.h"
#include "platform/sequence/Sequence.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace gym {

namespace {
// The engine running a frame, a load or its teardown; and every live engine, oldest first.
Engine* g_running = nullptr;
// The engine whose pieces the platform's static calls act on now (none: the process's own).
Engine*               g_installed = nullptr;
// A function-local static is built on first use, so it is ready even for an engine constructed
// during static initialization.
std::vector<Engine*>& LiveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Engine

Engine::Engine(HostParts* parts)
    : m_parts(parts), m_sequences(std::make_unique<SequenceRunner>(m_clock)),
      m_tweens(std::make_unique<TweenRunner>(m_clock)) {
    m_services.Provide(*this);
    m_services.Provide(m_clock);
    m_services.Provide(*m_sequences);
    m_services.Provide(*m_tweens);
    LiveEngines().push_back(this);
    // Comes last because it hands out pointers to the clock and the runners. The new engine
    // becomes current unless another one is inside a Running guard.
    InstallCurrent();
}

Engine::~Engine() {
    {
        // Teardown calls back into systems and components, whose static calls must reach this
        // engine. The scene goes while the systems are still attached and both runners exist,
        // since its destroy hook uses the runners.
        const Running running(*this);
        if (m_scene) {
            for (EngineSystem* s : m_systems) s->OnSceneClosing(*m_scene);
            m_scene.reset();
        }
        m_sequences->StopAll();
        m_tweens->Clear();
    }
    // Detaches by hand instead of calling RemoveSystem, which would erase from m_systems during
    // this loop. Clearing m_host keeps a system that outlives the engine from calling back into
    // it.
    for (EngineSystem* s : m_systems) {
        m_services.Unwatch(*s);
        s->m_host = nullptr;
    }
    // The engine must leave the list before InstallCurrent runs, or the static calls would keep
    // pointing at its clock and runners.
    std::erase(LiveEngines(), this);
    InstallCurrent();
}

// With engines A and B made in that order, B is current between frames, and A is current while A
// runs its own frame.
Engine* Engine::Current() {
    if (g_running) return g_running;
    const std::vector<Engine*>& live = LiveEngines();
    return live.empty() ? nullptr : live.back();
}

void Engine::InstallCurrent() {
    Engine* e = Current();
    if (e == g_installed) return; // a frame of the one engine there is: nothing changes
    g_installed = e;
    Time::Install(e ? &e->m_clock : nullptr);
    SequenceRunner::Install(e ? e->m_sequences.get() : nullptr);
    HostParts* parts = e ? e->m_parts : nullptr;
    Random::Install(parts ? &parts->random : nullptr);
    StoredSettings::Install(parts ? &parts->settings : nullptr);
    Log::Install(parts ? &parts->log : nullptr);
}

// Guards nest: each remembers the engine it displaced, so an engine stepped from inside another
// one's frame gives the outer engine back at the end.
Engine::Running::Running(Engine& engine) : m_previous(g_running) {
    g_running = &engine;
    InstallCurrent();
}

Engine::Running::~Running() {
    g_running = m_previous;
    InstallCurrent();
}

Scene* PlayingScene() {
    const Engine* e = Engine::Current();
    return e ? e->CurrentScene() : nullptr;
}

Scene& Engine::NewScene(std::string name) {
    const Running running(*this);
    auto          scene = std::make_unique<Scene>(std::move(name));
    Replace(std::move(scene));
    return *m_scene;
}

void Engine::LoadScene(std::string_view name) {
    // Only the name is kept, so of two requests before the load the later one wins.
    m_pendingLoad = std::string(name);
    // A scene waking up outside a frame (loaded between frames) has its first frame ahead.
    m_pendingFrame = m_inFrame || !m_waking ? m_clock.frame : m_clock.frame + 1;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(std::string_view name) {
    if (m_pendingLoad == name) m_pendingLoad.clear();
    auto load  = std::make_shared<SceneLoad>();
    load->name = std::string(name);
    m_asyncLoads.push_back(load);
    return load;
}

bool Engine::LoadSceneNow(std::string_view name) {
    if (m_inFrame) {
        // Objects of the running frame's dispatch would be freed under it.
        m_lastLoadError = "scene \"" + std::string(name) +
                          "\" asked to load at once during a frame; LoadScene replaces it at the frame's end";
        Log::Error("scene load refused: " + m_lastLoadError);
        return false;
    }
    const Running          running(*this);
    // Building comes before replacing, so a failed build leaves the current scene untouched.
    std::unique_ptr<Scene> next = Build(name);
    return next && Replace(std::move(next));
}

std::unique_ptr<Scene> Engine::Build(std::string_view name) {
    std::string            error;
    std::unique_ptr<Scene> scene = m_source ? m_source(name, error) : nullptr;
    if (!scene) {
        // Supplies a reason when the source gives none or no source is set, so LastLoadError has
        // text after a failed build.
        if (error.empty()) error = "no scene named \"" + std::string(name) + "\"";
        m_lastLoadError = error;
        Log::Error("scene load failed: " + error);
    }
    return scene;
}

// Needs a non-null scene; the callers check that first. Requests are cleared before GoLive, so one
// made by the waking scene survives.
bool Engine::Replace(std::unique_ptr<Scene> next) {
    // Every other pending load is void once the scene it would have replaced is gone.
    for (auto& load : m_asyncLoads) load->cancelled = true;
    m_asyncLoads.clear();
    m_pendingLoad.clear();
    m_delayed.clear();
    if (m_scene) {
        // Systems hear of the closing while the scene's objects still exist, and CurrentScene
        // still answers until Clear has finished.
        for (EngineSystem* s : m_systems) s->OnSceneClosing(*m_scene);
        m_scene->Clear();
        m_scene.reset();
    }
    m_sequences->StopAll();
    m_tweens->Clear();
    m_scene = std::move(next);
    // Hook and services must be in place before the systems and components of the new scene run,
    // as they look up systems and may destroy objects at once.
    m_scene->SetDestroyHook(&m_endRoutines);
    m_scene->SetServices(&m_services);
    for (EngineSystem* s : m_systems) s->OnSceneActivated(*m_scene);
    // LoadScene reads this flag to date a request made during the wake-up.
    m_waking = true;
    m_scene->GoLive();
    m_waking = false;
    return true;
}

void Engine::ApplyPendingLoad() {
    // A request dated frame 7 waits while the clock reads 7 and is taken once it reads 8, so the
    // scene that asked finishes its frame.
    if (m_pendingLoad.empty() || m_pendingFrame >= m_clock.frame) return;
    const std::string name = std::move(m_pendingLoad);
    // A moved-from string has unspecified content, so it is emptied explicitly. This happens
    // before Build, so a name that fails to build is not tried again each frame.
    m_pendingLoad.clear();
    if (std::unique_ptr<Scene> next = Build(name)) Replace(std::move(next));
}

void Engine::AdvanceAsyncLoads() {
    // Stage 1 (the frame after the request): build the scene asleep. Stage 2 (the frame
    // after): make it current. Progress reads 0, then 0.9, then 1 when done.
    for (size_t i = 0; i < m_asyncLoads.size(); ++i) {
        // A copy of the pointer, because Replace empties m_asyncLoads and the load is still
        // written to afterwards.
        std::shared_ptr<SceneLoad> load = m_asyncLoads[i];
        if (load->stage == 0) {
            load->stage    = 1;
            load->prepared = Build(load->name);
            if (!load->prepared) {
                load->failed = true;
                load->done   = true;
                // Stepping back makes the loop visit the entry that slid into this slot. At i = 0
                // the unsigned value wraps around and ++i brings it back to 0.
                m_asyncLoads.erase(m_asyncLoads.begin() + static_cast<std::ptrdiff_t>(i--));
                continue;
            }
            load->progress = 0.9f;
        } else {
            std::unique_ptr<Scene> next = std::move(load->prepared);
            Replace(std::move(next)); // clears m_asyncLoads
            // Replace marks every listed load as cancelled, this one included, so the mark is
            // taken back here. Returning afterwards leaves loads requested by the waking scene for
            // the next frame.
            load->cancelled = false;
            load->progress  = 1.0f;
            load->done      = true;
            return;
        }
    }
}

EngineSystem::~EngineSystem() {
    if (m_host) m_host->RemoveSystem(*this);
}

void Engine::AddSystem(EngineSystem& system, const void* key) {
    // Adding a system again to the same engine changes nothing, so it keeps the key it was first
    // added under.
    if (system.m_host == this) return;
    if (system.m_host) system.m_host->RemoveSystem(system);
    system.m_host = this;
    system.m_key  = key;
    // Step and Replace walk m_systems with range loops, so a system must not be added or removed
    // from inside one of those callbacks.
    m_systems.push_back(&system);
    m_services.Provide(key, &system);
    for (const void* type : system.m_watched) m_services.Watch(type, system);
    if (m_scene && m_scene->IsLive()) {
        const Running running(*this);
        // A system joining a live scene gets OnJoined in place of OnSceneActivated, which it
        // receives from the next scene on.
        system.OnJoined(*m_scene);
    }
}

void Engine::RemoveSystem(EngineSystem& system) {
    // The host test makes a second removal harmless, as happens when a derived destructor has
    // already detached the system.
    if (system.m_host != this) return;
    system.m_host = nullptr;
    std::erase(m_systems, &system);
    m_services.Withdraw(system.m_key, &system);
    m_services.Unwatch(system);
}

void EngineSystem::OnJoined(Scene& scene) {
    if (m_watched.empty()) return;
    // Replays the activations that took place before the system was added. Inactive components are
    // passed over; they are announced when they become active.
    scene.ForEachObject([this](SceneObject& object) {
        for (size_t i = 0; i < object.ComponentCount(); ++i) {
            Component* c = object.ComponentAt(i);
            if (!c || !c->IsActive()) continue;
            if (std::find(m_watched.begin(), m_watched.end(), c->TypeKey()) != m_watched.end()) {
                OnComponentActivated(*c);
            }
        }
    });
}

void Engine::Step() { Step(m_clock.frameLength); }

void Engine::Step(double realDelta) {
    // A Step called from within a frame is ignored, so callbacks cannot nest frames.
    if (m_inFrame) return;
    const Running running(*this);
    m_inFrame     = true;
    FrameClock& c = m_clock;
    c.BeginFrame(realDelta);

    // 1. Scene loads requested during the previous frame.
    ApplyPendingLoad();
    if (!m_asyncLoads.empty()) AdvanceAsyncLoads();
    // Read after the loads, which may have replaced the scene. From here on LoadScene waits and
    // LoadSceneNow refuses, so neither frees it during the frame.
    Scene* scene = m_scene.get();
    if (!scene) {
        // The flag has no guard object, so an early return must reset it; left set, it would make
        // later Steps return at once.
        m_inFrame = false;
        return;
    }

    // 2. Start-up.
    scene->RunPendingStarts();

    // 3. Input.
    for (EngineSystem* s : m_systems) s->Input();

    // 4. Physics, in fixed steps.
    while (c.NextPhysicsStep()) {
        // May run several times in one frame or not at all. The floor keeps a zero or negative
        // setting from reaching the systems as their step.
        const double step = std::max(1e-4, c.physicsStep);
        c.inPhysics       = true;
        // Components go first, so the systems' step already works with what OnPhysicsStep changed.
        scene->ForEachRunning(FrameCall::PhysicsStep, [](Component& comp) { comp.OnPhysicsStep(); });
        for (EngineSystem* s : m_systems) s->PhysicsStep(static_cast<float>(step));
        c.inPhysics = false;
    }

    // 5. Frame updates.
    scene->ForEachRunning(FrameCall::Frame, [](Component& comp) { comp.OnFrame(); });

    // 6. Agents and animation.
    for (EngineSystem* s : m_systems) s->AfterFrame(static_cast<float>(c.delta));

    // 7. Sequences.
    m_sequences->Resume();

    // 8. Tweens.
    m_tweens->Advance();

    // 9. After the frame.
    scene->ForEachRunning(FrameCall::AfterFrame, [](Component& comp) { comp.OnAfterFrame(); });

    // 10. Delayed destroys; reclaim.
    RunDelayedDestroys();
    // Follows the delayed destroys so that objects destroyed there are reclaimed before rendering.
    if (m_scene) m_scene->Reclaim();

    // 11. Render.
    for (EngineSystem* s : m_systems) s->Render();
    m_inFrame = false;
}

void Engine::Advance(int frames) {
    // A Quit during a frame lets that frame finish and stops before the next.
    for (int i = 0; i < frames && !m_quit; ++i) Step();
}

void Engine::DestroyLater(SceneObject& object, float seconds) {
    m_delayed.push_back({Ref<SceneObject>(object), m_clock.now + AsWritten(seconds)});
}

void Engine::RunDelayedDestroys() {
    if (m_delayed.empty()) return;
    // Collect first: a destroy may schedule others.
    size_t kept = 0;
    for (size_t i = 0; i < m_delayed.size(); ++i) {
        // Copied, not referenced: Destroy may lead to DestroyLater, whose push_back can move the
        // vector's storage. Entries added that way are visited too, since the loop reads the size
        // again.
        DelayedDestroy d = m_delayed[i];
        if (!d.object) continue;
        // The slack lets a due time that rounding left slightly above now still count in this
        // frame.
        if (d.due <= m_clock.now + FrameClock::kSlack) {
            if (m_scene) m_scene->Destroy(*d.object);
        } else {
            // Compacts in place; kept never passes i. With A due, B waiting and C due, B moves to
            // slot 0 and the resize leaves one entry.
            m_delayed[kept++] = d;
        }
    }
    m_delayed.resize(kept);
}

void Engine::Quit() {
    if (m_quit) return;
    const Running running(*this);
    // Set before the callbacks, so an OnQuit that calls Quit again returns at once.
    m_quit = true;
    if (m_scene) m_scene->ForEachRunning([](Component& comp) { comp.OnQuit(); });
}

// Tweens end with their object, sequences with their component; Replace installs this hook on each
// scene.
void Engine::EndRoutines::OnObjectDestroyed(SceneObject& object) { m_engine.m_tweens->KillAll(object); }

void Engine::EndRoutines::OnComponentDestroyed(Component& component) {
    m_engine.m_sequences->StopAllOf(component);
}

// ---------------------------------------------------------------------------------------------
// Free functions

SceneObject& Instantiate(const Template& source, const Vec3& position, const Quat& rotation,
                         SceneObject* parent) {
    Engine* e = Engine::Current();
    if (!e) {
        // Nothing could own the copy: a program that instantiates before making its engine.
        Log::Error("Instantiate(\"" + source.Name() + "\") with no engine running");
        std::abort();
    }
    std::unique_ptr<SceneObject> copy = source.TakeSpare();
    if (copy) {
        // A spare taken from the template is brought back to the template's state, which saves
        // building a new object tree.
        TemplateCopier::Refill(*copy, source.Root());
    } else {
        copy = TemplateCopier::Copy(source.Root());
    }
    copy->SetSourceTemplate(&source);
    Scene* s = e->CurrentScene();
    if (!s) s = &e->NewScene("Untitled");
    // A parent that is destroyed or belongs to another scene is ignored, and the copy then enters
    // the scene without one.
    if (parent && (parent->IsDestroyed() || parent->GetScene() != s)) parent = nullptr;
    // Position and rotation are world values: under a parent they are expressed in its frame
    // before the copy enters the scene, so its start-up already sees its final place.
    if (parent) {
        // Under an unrotated, unscaled parent at (10, 0, 0), a world position of (12, 0, 0)
        // becomes local (2, 0, 0).
        copy->SetLocalPosition(parent->InverseTransformPoint(position));
        copy->SetLocalRotation(glm::inverse(parent->Rotation()) * rotation);
    } else {
        copy->SetLocalPosition(position);
        copy->SetLocalRotation(rotation);
    }
    return s->Adopt(std::move(copy), parent);
}

SceneObject& Instantiate(const Template& source) {
    // Without a parent, local and world values are the same, so the copy appears where the
    // template's root was authored.
    return Instantiate(source, source.Root().LocalPosition(), source.Root().LocalRotation());
}

void Destroy(SceneObject& object) {
    if (Scene* s = object.GetScene()) s->Destroy(object);
}

void Destroy(SceneObject& object, float seconds) {
    if (Engine* e = Engine::Current()) {
        // The delay counts on the current engine's clock, whichever scene the object is in.
        e->DestroyLater(object, seconds);
    } else {
        Destroy(object); // no clock to wait on
    }
}

void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) {
    // Cleared first, so the caller gets an empty list, not old entries, when there is no engine or
    // scene.
    out.clear();
    Engine* e = Engine::Current();
    if (e && e->CurrentScene()) e->CurrentScene()->FindAllWithTag(tag, out);
}

SceneObject* FindWithTag(std::string_view tag) {
    Engine* e = Engine::Current();
    return e && e->CurrentScene() ? e->CurrentScene()->FindWithTag(tag) : nullptr;
}

} // namespace gym
