// A scene with the input and UI systems installed, and helpers to build UI trees in code.
#pragma once

#include <string>

#include "platform/camera/CameraSystem.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UiTypes.h"

namespace gym::test {

struct UiFixture {
    // The systems outlive the engine, which talks to them while it closes its scene.
    InputSystem  input;
    UiSystem     ui{input};
    CameraSystem cameras;
    Engine       engine;
    Scene&       scene = engine.NewScene("Ui");

    UiFixture() {
        engine.AddSystem(input);
        engine.AddSystem(ui);
        engine.AddSystem(cameras);
    }

    UiCanvas& AddCanvas(std::string name, int32_t sortOrder = 0) {
        SceneObject& o = scene.CreateObject(std::move(name));
        UiCanvas&    c = o.Add<UiCanvas>();
        c.sortOrder    = sortOrder;
        return c;
    }

    // A rectangle under `parent`: anchors, pivot, position and size in canvas units.
    UiRect& AddRect(SceneObject& parent, std::string name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                    Vec2 position, Vec2 size) {
        SceneObject& o     = scene.CreateObject(std::move(name), &parent);
        UiRect&      r     = o.Add<UiRect>();
        r.anchorMin        = Vec3(anchorMin, 0.0f);
        r.anchorMax        = Vec3(anchorMax, 0.0f);
        r.pivot            = Vec3(pivot, 0.0f);
        r.anchoredPosition = Vec3(position, 0.0f);
        r.size             = Vec3(size, 0.0f);
        return r;
    }

    // A centred box of `size` at `position` from the parent's centre.
    UiRect& AddBox(SceneObject& parent, std::string name, Vec2 position, Vec2 size) {
        return AddRect(parent, std::move(name), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), position, size);
    }

    void SetWindow(Vec2 size) {
        input.SetWindowSize(size);
        engine.Step();
    }
};

} // namespace gym::test
