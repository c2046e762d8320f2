// Driver: the headless game's command interpreter. It reads one command per line, runs it,
// and writes one JSON object per line to standard output, flushed after every command, so that
// another program can converse with the game over a pipe. docs/driver.md is its manual.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/util/Handle.h"

namespace gym {

class Autoplay;
class Engine;
class GameManager;
class Recorder;
class Scene;
class SceneObject;
struct FieldInfo;

class Driver {
public:
    Driver(Engine& engine, std::ostream& out);
    ~Driver();
    Driver(const Driver&)            = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs every line of `in`; the process exit status: 0 after `quit` or the end of the
    // input, 2 after a bad command.
    int Run(std::istream& in);

    // Runs one line (blank lines and comments do nothing); false after an error line.
    bool Execute(std::string_view line, int lineNumber);
    bool QuitRequested() const { return m_quit; }
    // Scene loads and the commands that change the game without input go to the recording.
    void SetRecorder(Recorder* recorder) { m_recorder = recorder; }

    // The autoplay player plays in every frame the driver runs (as `autoplay on`).
    void EnableAutoplay();
    // Boots and lets the autoplay player play until the game quits (or the process is killed);
    // its progress lines go to the output. The exit status.
    int PlayOn();
    // Notes the level the current scene was loaded for. The driver's own frames call it; a
    // frontend that runs frames of its own (the browser page) calls it after each of them.
    void NoteLevelScene();

private:
    using Args = std::vector<std::string>;

    void Emit(const nlohmann::ordered_json& line);
    bool Fail(const std::string& text);
    bool Ok(std::string_view command);

    bool Store(const Args& a);
    bool StoreQuery(const Args& a);
    bool Boot(const Args& a);
    bool Load(const Args& a);
    bool Frames(const Args& a);
    bool Seconds(const Args& a);
    bool Tap(const Args& a);
    bool Joystick(const Args& a);
    bool Press(const Args& a);
    bool Invoke(const Args& a);
    bool Teleport(const Args& a);
    bool Get(const Args& a);
    bool Set(const Args& a);
    bool Find(const Args& a);
    bool FindType(const Args& a);
    bool Raise(const Args& a);
    bool Toggle(const Args& a);
    bool AutoplayCommand(const Args& a);
    bool UntilLevel(const Args& a);
    bool SceneQuery(const Args& a);
    bool Quit(const Args& a);

    SceneObject* ObjectAt(const std::string& path) const;
    // The declared field TYPE.FIELD of the object; false after printing the error.
    bool FieldAt(SceneObject& object, const std::string& typeField, std::string_view command, FieldInfo& out);

    void                   StepFrame();
    nlohmann::ordered_json FrameLine() const;

    Engine&                   m_engine;
    std::ostream&             m_out;
    int                       m_line    = 0;
    bool                      m_quit    = false;
    bool                      m_events  = false;
    bool                      m_log     = false;
    bool                      m_sound   = false;
    int                       m_logSink = 0;
    std::unique_ptr<Autoplay> m_autoplay;
    Recorder*                 m_recorder = nullptr;
    // The current scene's game manager and the level it read when its scene was loaded: a win
    // advances its number at once, while the won level's scene is still played. The scene is
    // told by its pointer and its first root, so a scene without a manager is searched once.
    Ref<GameManager> m_levelGame;
    int32_t          m_levelAtLoad = 0;
    const Scene*     m_levelScene  = nullptr;
    Ref<SceneObject> m_levelRoot;
};

} // namespace gym
