#include "app/GameHost.h"

#include "core/LevelRule.h"
#include "core/Register.h"
#include "gym/Register.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/nav/NavTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Model.h"
#include "platform/ui/UiTypes.h"
#include "player/Register.h"
#include "props/Register.h"
#include "staff/Register.h"
#include "ui/Register.h"
#include "unlocks/Register.h"

#ifndef GYM_SOURCE_DIR
#define GYM_SOURCE_DIR "."
#endif

namespace gym {

void RegisterAllComponents() {
    static const bool once = [] {
        RegisterPhysicsComponents();
        RegisterNavComponents();
        RegisterAnimComponents();
        RegisterAudioComponents();
        RegisterUiControlComponents();
        RegisterRenderComponents();
        // Each game folder lists its own types in its Register.cpp.
        RegisterCoreComponents();
        RegisterGymComponents();
        RegisterPlayerComponents();
        RegisterUiComponents();
        RegisterUnlocksComponents();
        RegisterStaffComponents();
        RegisterPropsComponents();
        return true;
    }();
    (void)once;
}

GameHost::GameHost() : m_engine(std::make_unique<Engine>(&m_parts)) {
    // A game starts on the store and the seed the process has in use, so a tool that sets
    // those up before it makes its game needs nothing more; Parts() gives it its own.
    m_parts.settings.Use(StoredSettings::Process().Store());
    m_parts.random.Seed(Random::Process().CurrentSeed());
    RegisterAllComponents();
    Engine& e = *m_engine;
    e.AddSystem(m_input);
    e.AddSystem(m_ui);
    e.AddSystem(m_physics);
    e.AddSystem(m_navigation);
    e.AddSystem(m_animation);
    e.AddSystem(m_audio);
    e.AddSystem(m_cameras);
    e.SetSceneSource(
        [this](std::string_view name, std::string& error) { return m_files.BuildScene(name, error); });
}

GameHost::~GameHost() { m_engine.reset(); }

bool GameHost::LoadAssets(const std::filesystem::path& assetsDir, std::string& error) {
    if (!m_animation.Library().LoadFolder(assetsDir / "anim", error)) return false;
    if (!m_audio.Library().LoadFolder(assetsDir / "audio", error)) return false;
    if (!m_files.Load(assetsDir, m_engine->Templates(), error)) return false;
    return HasEveryLevelScene(assetsDir, error);
}

bool GameHost::HasEveryLevelScene(const std::filesystem::path& assetsDir, std::string& error) const {
    // The boot loader and the level rule open these by name: a missing one is refused here,
    // like a broken one, not found later on a blank loading screen.
    std::vector<std::string> needed{kBootSceneName};
    for (int32_t n = 1; n <= kLevelScenes; ++n) needed.push_back(LevelSceneName(n));
    for (const std::string& name : needed) {
        if (m_files.HasScene(name)) continue;
        error = (assetsDir / "scenes" / (name + ".json")).string() + ": missing; the game opens the scene " +
                name;
        return false;
    }
    return true;
}

std::filesystem::path GameHost::SourceAssets() { return std::filesystem::path(GYM_SOURCE_DIR) / "assets"; }

} // namespace gym
