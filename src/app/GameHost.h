// GameHost: the composition root, one running game without its frontend. It owns the engine,
// the platform systems and the game's own random generator, stored-settings choice and log
// sinks (lent to the engine); it registers every component type (the platform's and each game
// folder's), reads the assets folder and serves its scenes. The gym program, the tests and the
// benchmarks all start the game through it. Two hosts in one process are two separate games.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/anim/AnimationSystem.h"
#include "platform/assets/SceneFiles.h"
#include "platform/audio/AudioSystem.h"
#include "platform/camera/CameraSystem.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiSystem.h"

namespace gym {

// Every component type of the platform and the game, registered once.
void RegisterAllComponents();

class GameHost {
public:
    GameHost();
    ~GameHost();
    GameHost(const GameHost&)            = delete;
    GameHost& operator=(const GameHost&) = delete;

    // Reads animation graphs, sounds, templates and scenes; false with one message naming the
    // file, object and field of the first broken one.
    bool LoadAssets(const std::filesystem::path& assetsDir, std::string& error);

    Engine& GetEngine() { return *m_engine; }
    // This game's random generator, its store in use and its log sinks. A new host starts on
    // the process's store and seed (StoredSettings::Process(), Random::Process()).
    HostParts&       Parts() { return m_parts; }
    SceneFiles&      Files() { return m_files; }
    PhysicsWorld&    Physics() { return m_physics; }
    NavigationWorld& Navigation() { return m_navigation; }
    AnimationSystem& Animation() { return m_animation; }
    AudioSystem&     Audio() { return m_audio; }
    InputSystem&     Input() { return m_input; }
    UiSystem&        Ui() { return m_ui; }
    CameraSystem&    Cameras() { return m_cameras; }

    // The assets folder of a source checkout (tests, tools).
    static std::filesystem::path SourceAssets();

private:
    bool HasEveryLevelScene(const std::filesystem::path& assetsDir, std::string& error) const;

    // Parts and systems first: the engine, declared last, is destroyed first and closes its
    // scene while they still exist (its last lines reach this game's sinks).
    HostParts               m_parts;
    PhysicsWorld            m_physics;
    NavigationWorld         m_navigation;
    AnimationSystem         m_animation;
    AudioSystem             m_audio;
    InputSystem             m_input;
    UiSystem                m_ui{m_input};
    CameraSystem            m_cameras;
    SceneFiles              m_files;
    std::unique_ptr<Engine> m_engine;
};

} // namespace gym
