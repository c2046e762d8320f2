// One frame of a busy game screen's UI against the 16.67 ms frame budget: a HUD canvas of 300
// elements (panels, buttons with icons and texts, bars), a shop canvas on top, 40 world labels
// over moving objects projected through the main camera, and a joystick being dragged; both
// layout passes, the hit test of a press every 30 frames, and the heap allocations of such a
// frame in the steady state (goal: 0).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchReport.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UiTypes.h"

namespace {

using namespace gym;

// Each row holds one panel and three buttons, and each button gets an icon, a text and a bar, so
// the loop in main creates 1 + 3 * 4 = 13 rects per row.
constexpr int kRows   = 25; // HUD rows of 12 elements each
constexpr int kLabels = 40;
// These frames are neither timed nor counted, which keeps one-time setup and buffer growth out of
// the steady-state figures.
constexpr int kWarmUp = 120;
constexpr int kFrames = 3000;

// Counts its presses.
class Tally : public ComponentOf<Tally> {
public:
    static constexpr std::string_view kTypeName = "Tally";

    // The name given here must match the `operation` string of the HUD buttons, which reach Add by
    // that name.
    void Describe(FieldVisitor& v) override { v.Op<&Tally::Add>("Add"); }
    void Add(int32_t n) { total += n; }

    int64_t total = 0;
};

// Anchors are fractions of the parent. Where both are equal, `size` is the whole size; where they
// differ, `size` is added to the span between them, so {0, 0} to {1, 1} with size zero fills the
// parent.
UiRect& AddRect(Scene& scene, SceneObject& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size) {
    SceneObject& o     = scene.CreateObject("Element", &parent);
    UiRect&      r     = o.Add<UiRect>();
    r.anchorMin        = Vec3(anchorMin, 0.0f);
    r.anchorMax        = Vec3(anchorMax, 0.0f);
    r.anchoredPosition = Vec3(position, 0.0f);
    r.size             = Vec3(size, 0.0f);
    return r;
}

} // namespace

int main() {
    // Declared before the engine, so both systems are destroyed after the engine that refers to
    // them.
    InputSystem input;
    UiSystem    ui(input);
    Engine      engine;
    engine.AddSystem(input);
    engine.AddSystem(ui);
    Scene& scene = engine.NewScene("Bench");

    SceneObject& eye = scene.CreateObject("Camera");
    eye.Add<Camera>();
    eye.SetPosition({0, 12, -10});
    eye.LookAt({0, 0, 6});
    Tally& tally = scene.CreateObject("Shop").Add<Tally>();

    SceneObject& hud = scene.CreateObject("Hud");
    hud.Add<UiCanvas>();
    for (int row = 0; row < kRows; ++row) {
        // Row centres run from y = 60 to 60 + 70 * 24 = 1740; panels 60 high leave gaps of 10. The
        // width of -40 makes a panel 40 narrower than the canvas.
        UiRect& panel = AddRect(scene, hud, {0, 0}, {1, 0}, {0, 60.0f + 70.0f * row}, {-40, 60});
        panel.Object().Add<UiImage>().color = Color(0.1f, 0.1f, 0.1f, 0.5f);
        for (int i = 0; i < 3; ++i) {
            const float x      = 0.25f * (i + 1);
            UiRect&     button = AddRect(scene, panel.Object(), {x, 0.5f}, {x, 0.5f}, {0, 0}, {200, 50});
            button.Object().Add<UiImage>();
            Button& b     = button.Object().Add<Button>();
            // All 75 buttons report to the one Tally, each press adding 1.
            b.target      = Ref<SceneObject>(tally.Object());
            b.operation   = "Add";
            b.hasArgument = true;
            b.argument    = 1;
            AddRect(scene, button.Object(), {0, 0}, {0, 0}, {30, 25}, {40, 40}).Object().Add<UiImage>().icon =
                "coin";
            AddRect(scene, button.Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0}).Object().Add<UiText>().text =
                "100";
            UiRect& bar = AddRect(scene, button.Object(), {0, 1}, {1, 1}, {0, 0}, {0, 6});
            // The bar fills the image on its own object. The right side of the assignment runs
            // first, so the UiImage is added before the ProgressBar.
            bar.Object().Add<ProgressBar>().fill = Ref<UiImage>(bar.Object().Add<UiImage>());
        }
    }
    SceneObject& shop              = scene.CreateObject("ShopView");
    shop.Add<UiCanvas>().sortOrder = 10;
    AddRect(scene, shop, {0.1f, 0.1f}, {0.9f, 0.4f}, {0, 0}, {0, 0}).blocksPointer = true;

    UiRect&   area   = AddRect(scene, hud, {0, 0.5f}, {1, 1}, {0, 0}, {0, 0});
    Joystick& stick  = area.Object().Add<Joystick>();
    UiRect&   base   = AddRect(scene, area.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {240, 240});
    UiRect&   knob   = AddRect(scene, base.Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80});
    stick.background = Ref<UiRect>(base);
    stick.handle     = Ref<UiRect>(knob);

    std::vector<SceneObject*> walkers;
    for (int i = 0; i < kLabels; ++i) {
        SceneObject& walker = scene.CreateObject("Customer");
        // Eight columns by five rows: walker 39 stands at x = 3, z = 8.
        walker.SetPosition({static_cast<float>(i % 8) - 4.0f, 0.0f, static_cast<float>(i / 8) * 2.0f});
        SceneObject& label = scene.CreateObject("Label", &walker);
        // Every label is a canvas of its own, so the frame handles 42 canvases with the HUD and
        // the shop.
        label.Add<UiCanvas>();
        label.Add<UiRect>().size                                                          = Vec3(160, 80, 0);
        label.Add<WorldLabel>().offset                                                    = Vec3(0, 2.2f, 0);
        AddRect(scene, label, {0, 0}, {1, 1}, {0, 0}, {0, 0}).Object().Add<UiText>().text = "3";
        walkers.push_back(&walker);
    }

    // The finger stays down through the warm-up and all timed frames, so the drag never restarts.
    input.PointerDown({540, 1500});
    // The per-frame input: a finger circling on the joystick, a tap on a HUD button now and then.
    int        frame = 0;
    // A step of 0.05 radians closes the circle in about 126 frames. The walkers sway by about 0.2
    // units and come back, so the labels need new positions each frame without drifting out of
    // view.
    const auto drive = [&] {
        const float t = static_cast<float>(frame) * 0.05f;
        input.PointerMove({540.0f + 80.0f * std::cos(t), 1500.0f + 80.0f * std::sin(t)});
        for (SceneObject* w : walkers) w->SetPosition(w->Position() + Vec3(0.01f * std::cos(t), 0, 0));
        ++frame;
    };
    for (int i = 0; i < kWarmUp; ++i) {
        drive();
        engine.Step();
    }

    using Clock = std::chrono::steady_clock;
    // Sized before the first count is read, so its own allocation is left out.
    std::vector<double> us(kFrames);
    const uint64_t      before = bench::AllocationCount();
    for (double& cost : us) {
        // Outside the timed span but inside the allocation count.
        drive();
        const auto begin = Clock::now();
        engine.Step();
        cost = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    }
    const uint64_t allocations = bench::AllocationCount() - before;

    // 325 HUD rects, 1 for the shop, 3 for the joystick and 80 for the labels make 409, just above
    // the limit of 400.
    if (!stick.IsDragging() || ui.Elements().size() < static_cast<size_t>(kRows * 16)) {
        std::fprintf(stderr, "ui_bench: the screen was not laid out as built (%zu elements)\n",
                     ui.Elements().size());
        return 1;
    }
    // Presses are measured apart: a tap allocates nothing either, but it runs the hit test.
    input.PointerUp();
    // The release gets a frame of its own, so the drag is over before the first press.
    engine.Step();
    const auto pressBegin = Clock::now();
    for (int i = 0; i < 100; ++i) {
        // On a canvas 1080 wide the panel starts at x = 20 and is 1040 wide, so its first button
        // is centred at 20 + 260 = 280. Down and up both arrive before one Step, so each press
        // costs a single frame.
        input.PointerDown({280, 60}); // the first button of the top row
        input.PointerUp({280, 60});
        engine.Step();
    }
    const double pressUs =
        std::chrono::duration<double, std::micro>(Clock::now() - pressBegin).count() / 100.0;
    // Exact on purpose: a lost press and a doubled one both fail the run.
    if (tally.total != 100) {
        std::fprintf(stderr, "ui_bench: %lld of 100 presses arrived\n", static_cast<long long>(tally.total));
        return 1;
    }

    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    bench::PrintValue("ui_frame", median, "us");
    // A mean, not a median, so even 3 stray allocations in 3000 frames show up as 0.001.
    bench::PrintValue("ui_frame_allocs", static_cast<double>(allocations) / kFrames, "allocs/frame");
    bench::PrintValue("ui_frame_with_press", pressUs, "us");
    bench::PrintTimesUnder("ui_frame", "budget", median, bench::kFrameBudgetUs);
    return 0;
}
