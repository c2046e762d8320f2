// Engine: the frame loop. One engine object owns the current scene, the clock, the sequence
// and tween runners, the stored templates and the platform systems hooked into the frame.
//
// One frame:
//   1. apply a pending scene load (requested during the previous frame)
//   2. run pending OnStart
//   3. input (systems)
//   4. physics: for each fixed step due: OnPhysicsStep, then the systems' physics step
//      (rigid-body moves, blocking, trigger enter and leave)
//   5. OnFrame for every active component
//   6. systems after the frame's updates (navigation agents, animation)
//   7. sequences whose wait is due resume
//   8. tweens advance
//   9. OnAfterFrame
//  10. delayed destroys due; destroyed objects reclaimed
//  11. render (systems; native only)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/Listeners.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneServices.h"
#include "platform/scene/Template.h"
#include "platform/store/StoredSettings.h"
#include "platform/time/FrameClock.h"

namespace gym {

class Engine;

// What one game keeps for itself that game code reaches through static calls: its random
// generator (state and seed), which store its stored settings use, and its log sinks. Its host
// owns one and lends it to its engine, which installs it while it is the current engine: then
// Random::, StoredSettings:: and Log:: act on it. An engine made without one leaves those
// calls on the process's own.
struct HostParts {
    RandomGenerator random;
    SettingsInUse   settings;
    LogSinks        log;
};
class SequenceRunner;
class TweenRunner;

// A platform service that takes part in the frame. Systems are not owned by the engine: one
// knows the engine it was added to and leaves it when destroyed. The engine's scenes find it
// by its type (Scene::System<T>), and it hears the activation of the component types it
// watches (declared in its constructor with Watch<T>()), so that those components never look
// for it themselves.
class EngineSystem : public ComponentWatcher {
public:
    EngineSystem()                               = default;
    EngineSystem(const EngineSystem&)            = delete;
    EngineSystem& operator=(const EngineSystem&) = delete;
    virtual ~EngineSystem();
    Engine*      Host() const { return m_host; } ///< none until added
    virtual void OnSceneActivated(Scene&) {}
    virtual void OnSceneClosing(Scene&) {}
    virtual void Input() {}
    virtual void PhysicsStep(float /*step*/) {}
    virtual void AfterFrame(float /*delta*/) {}
    virtual void Render() {}

protected:
    // This system hears when components of exactly type T become active or stop.
    template <class T>
    void Watch() {
        m_watched.push_back(ComponentOf<T>::Key());
    }
    // Added to an engine whose scene is already live: by default it hears, in scene order, of
    // every active component of the types it watches.
    virtual void OnJoined(Scene& scene);

private:
    friend class Engine;
    Engine*                  m_host = nullptr;
    const void*              m_key  = nullptr; // the type it was added as
    std::vector<const void*> m_watched;
};

// Builds the named scene, asleep (no lifecycle yet), or returns none and says why.
using SceneSource = std::function<std::unique_ptr<Scene>(std::string_view name, std::string& error)>;

// An asynchronous scene load: polled once per frame by whoever asked for it.
struct SceneLoad {
    std::string name;
    float       progress  = 0.0f; ///< 0 when requested, 1 once the scene is current. [0, 1]
    bool        done      = false;
    bool        failed    = false;
    bool        cancelled = false; ///< another scene replaced the current one first

private:
    friend class Engine;
    std::unique_ptr<Scene> prepared;
    int                    stage = 0;
};

class Engine {
public:
    // `parts` (not owned; it outlives the engine) are what the game code this engine runs
    // draws from, stores into and logs to; none: the process's own.
    explicit Engine(HostParts* parts = nullptr);
    ~Engine();
    Engine(const Engine&)            = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose frame (or scene load, or teardown) is running; outside of them the last
    // one made that is still alive. Only for what game code reaches without an object at
    // hand (the free functions below, time, singletons): components reach their systems
    // through their scene.
    static Engine* Current();

    HostParts*        Parts() const { return m_parts; } ///< none when made without a host
    FrameClock&       Clock() { return m_clock; }
    const FrameClock& Clock() const { return m_clock; }

    // Scenes.
    void   SetSceneSource(SceneSource source) { m_source = std::move(source); }
    Scene* CurrentScene() const { return m_scene.get(); }
    // Replaces the current scene at the end of the frame; two requests in one frame load once.
    // A request made while a scene wakes up counts as made in that scene's first frame.
    void LoadScene(std::string_view name);
    // Loads over the next frames; an immediate request for the same scene still pending is
    // folded into it, so the scene loads once and its progress can be shown.
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
    // Replaces the current scene now; only outside a frame. False (and an error line) when the
    // scene cannot be built or a frame is running: the current scene stays.
    bool               LoadSceneNow(std::string_view name);
    const std::string& LastLoadError() const { return m_lastLoadError; }
    // A scene made in code, adopted at once (tests and tools).
    Scene& NewScene(std::string name);

    TemplateLibrary& Templates() { return m_templates; }
    SequenceRunner&  Sequences() { return *m_sequences; }
    TweenRunner&     Tweens() { return *m_tweens; }

    // Installs `system` as a T: the engine's scenes find it by that type.
    template <class T>
    requires std::is_base_of_v<EngineSystem, T>
    void AddSystem(T& system) { AddSystem(system, ServiceKeyOf<T>()); }
    void AddSystem(EngineSystem& system, const void* key);
    void RemoveSystem(EngineSystem& system);
    // The installed system of type T, or none.
    template <class T>
    T* FindSystem() const {
        return m_services.Find<T>();
    }
    // What the engine gives each scene it plays.
    const SceneServices& Services() const { return m_services; }

    // Frames. Headless, every frame has the fixed frame length.
    void Step();
    void Step(double realDelta);
    void Advance(int frames);
    bool InFrame() const { return m_inFrame; }

    // Destroys the object after `seconds` of game time.
    void DestroyLater(SceneObject& object, float seconds);

    // Runs OnQuit on every active component once; the program then ends its loop.
    void Quit();
    bool QuitRequested() const { return m_quit; }

    // The game asks its frontend for the pause screen (the HUD's pause button: phones have no
    // Escape key). The frontend takes the request after the frame and opens the same pause as
    // Escape does; headless, nothing takes it and the game goes on.
    void RequestPause() { m_pauseRequested = true; }
    bool TakePauseRequest() { return std::exchange(m_pauseRequested, false); }

private:
    // The current scene's destroy hook: sequences and tweens end with what they belong to.
    class EndRoutines final : public DestroyHook {
    public:
        explicit EndRoutines(Engine& engine) : m_engine(engine) {}
        void OnObjectDestroyed(SceneObject& object) override;
        void OnComponentDestroyed(Component& component) override;

    private:
        Engine& m_engine;
    };

    void                   ApplyPendingLoad();
    void                   AdvanceAsyncLoads();
    bool                   Replace(std::unique_ptr<Scene> next);
    std::unique_ptr<Scene> Build(std::string_view name);
    void                   RunDelayedDestroys();

    // Points the game-facing static calls of the platform (time, the sequence free functions,
    // random, stored settings, log) at the current engine's clock, runner and host parts, or
    // at the process's own; run whenever the current engine changes.
    static void InstallCurrent();

    // Makes this engine the current one while it runs a frame, a load or its teardown.
    class Running {
    public:
        explicit Running(Engine& engine);
        ~Running();
        Running(const Running&)            = delete;
        Running& operator=(const Running&) = delete;

    private:
        Engine* m_previous;
    };

    struct DelayedDestroy {
        Ref<SceneObject> object;
        double           due;
    };

    HostParts*                              m_parts = nullptr;
    FrameClock                              m_clock;
    SceneServices                           m_services;
    EndRoutines                             m_endRoutines{*this};
    SceneSource                             m_source;
    std::unique_ptr<Scene>                  m_scene;
    std::string                             m_pendingLoad;
    uint64_t                                m_pendingFrame = 0; // frame the request belongs to
    std::vector<std::shared_ptr<SceneLoad>> m_asyncLoads;
    std::string                             m_lastLoadError;
    TemplateLibrary                         m_templates;
    std::unique_ptr<SequenceRunner>         m_sequences;
    std::unique_ptr<TweenRunner>            m_tweens;
    std::vector<EngineSystem*>              m_systems;
    std::vector<DelayedDestroy>             m_delayed;
    bool                                    m_inFrame        = false;
    bool                                    m_waking         = false; // a new scene's lifecycle runs
    bool                                    m_quit           = false;
    bool                                    m_pauseRequested = false;
};

// Free functions over the current engine and scene: what game code calls.
SceneObject& Instantiate(const Template& source, const Vec3& position, const Quat& rotation,
                         SceneObject* parent = nullptr);
SceneObject& Instantiate(const Template& source);
void         Destroy(SceneObject& object);
void         Destroy(SceneObject& object, float seconds);
void         FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out);
SceneObject* FindWithTag(std::string_view tag);

// The system of type T of the current engine, or none: for code with no object at hand (a
// component asks its scene: GetScene()->System<T>()).
template <class T>
T* PlayingSystem() {
    const Engine* e = Engine::Current();
    return e ? e->FindSystem<T>() : nullptr;
}

template <class T>
T* FindComponent() {
    const Scene* s = PlayingScene();
    return s ? s->FindComponent<T>() : nullptr;
}
template <class T>
void FindAllComponents(std::vector<T*>& out) {
    if (const Scene* s = PlayingScene()) s->FindAllComponents<T>(out);
}

} // namespace gym
