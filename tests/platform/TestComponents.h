// Components shared by the platform tests: they record what happens to them.
#pragma once

#include <string>
#include <vector>

#include "platform/camera/CameraSystem.h"
#include "platform/engine/Engine.h"

namespace gym::test {

// Appends "<name>:<notification>" to a journal for every lifecycle notification.
class Recorder : public ComponentOf<Recorder> {
public:
    static constexpr std::string_view kTypeName = "Recorder";

    std::vector<std::string>* journal = nullptr;
    std::string               label;
    Ref<SceneObject>          target; ///< a reference for template copies to re-point
    int32_t                   count = 0;

    void Describe(FieldVisitor& v) override {
        v.Field("label", label);
        v.Field("target", target);
        v.Field("count", count);
    }

    void OnCreate() override { Note("create"); }
    void OnActivate() override { Note("activate"); }
    void OnStart() override { Note("start"); }
    void OnFrame() override { Note("frame"); }
    void OnDeactivate() override { Note("deactivate"); }
    void OnDestroy() override { Note("destroy"); }
    void OnQuit() override { Note("quit"); }

private:
    void Note(const char* what) {
        if (journal) journal->push_back(label + ":" + what);
    }
};

// An engine with a code-made scene, stepping at 60 frames per second.
struct EngineFixture {
    std::vector<std::string> journal; // outlives the engine: recorders write to it to the end
    CameraSystem             cameras;
    Engine                   engine;
    Scene&                   scene = engine.NewScene("Test");

    EngineFixture() { engine.AddSystem(cameras); }

    Recorder& AddRecorder(SceneObject& object, std::vector<std::string>& journal, std::string label) {
        auto recorder     = std::make_unique<Recorder>();
        recorder->journal = &journal;
        recorder->label   = std::move(label);
        return static_cast<Recorder&>(object.AddComponent(std::move(recorder)));
    }
};

} // namespace gym::test
