/*
 * Puts the engine together for the game: component types are registered first, then the systems
 * are added and scene requests are routed to m_files. LoadAssets fills m_files, so it has to
 * succeed before a scene can be built from them.
 */
#include "core/GameHost.h"

#include "core/GameManager.h"
#include "gym/CustomersSpawner.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/nav/NavTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Model.h"
#include "platform/ui/UiTypes.h"
#include "player/CameraFollow.h"
#include "ui/SoundManager.h"

#ifndef GYM_SOURCE_DIR
#define GYM_SOURCE_DIR "."
#endif

namespace gym {

void RegisterAllComponents() {
    // The static's initializer runs once per process, so a second host does not register the types
    // again.
    static const bool once = [] {
        RegisterPhysicsComponents();
        RegisterNavComponents();
        RegisterAnimComponents();
        RegisterAudioComponents();
        RegisterUiComponents();
        RegisterRenderComponents();
        RegisterCoreComponents();
        RegisterGymComponents();
        RegisterPlayerComponents();
        RegisterUiGameComponents();
        return true;
    }();
    (void)once;
}

GameHost::GameHost() : m_engine(std::make_unique<Engine>()) {
    RegisterAllComponents();
    Engine& e = *m_engine;
    e.AddSystem(m_input);
    e.AddSystem(m_ui);
    e.AddSystem(m_physics);
    e.AddSystem(m_navigation);
    e.AddSystem(m_animation);
    e.AddSystem(m_audio);
    // The callback holds this, so the host must stay at the same address while the engine can ask
    // for scenes.
    e.SetSceneSource(
        [this](std::string_view name, std::string& error) { return m_files.BuildScene(name, error); });
}

// The engine goes first, while the member systems it was given still exist, whatever the order of
// the members.
GameHost::~GameHost() { m_engine.reset(); }

// Stops at the first failure; what was loaded before it stays loaded.
bool GameHost::LoadAssets(const std::filesystem::path& assetsDir, std::string& error) {
    if (!m_animation.Library().LoadFolder(assetsDir / "anim", error)) return false;
    if (!m_audio.Library().LoadFolder(assetsDir / "audio", error)) return false;
    return m_files.Load(assetsDir, m_engine->Templates(), error);
}

std::filesystem::path GameHost::SourceAssets() { return std::filesystem::path(GYM_SOURCE_DIR) / "assets"; }

} // namespace gym
