/*
 * Taps and presses buttons bound to named operations of a shop object, and reads what ran from a
 * journal. A tap goes through the input system and hit testing to the topmost target; Press calls
 * the binding directly. The button then looks through its target's components in order for the
 * first that declares the operation. Binding faults go to the captured log, and the reason for a
 * refusal can also be had from Press.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

// Notes every operation a button runs on it.
class Counter : public ComponentOf<Counter> {
public:
    static constexpr std::string_view kTypeName = "Counter";

    // Must point at a journal before an operation runs, since Ping and Buy write through it
    // unchecked; AddCounter sets it.
    std::vector<std::string>* journal = nullptr;
    std::string               label;

    // Bindings find operations by the names given here. Ping takes no argument and Buy takes one,
    // a difference the button checks.
    void Describe(FieldVisitor& v) override {
        v.Op<&Counter::Ping>("Ping");
        v.Op<&Counter::Buy>("Buy");
    }
    void Ping() { journal->push_back(label + ":Ping"); }
    void Buy(int32_t price) { journal->push_back(label + ":Buy " + std::to_string(price)); }
};

// Declares nothing: a press must look past it.
class Plain : public ComponentOf<Plain> {
public:
    static constexpr std::string_view kTypeName = "Plain";
};

class ButtonTest : public ::testing::Test, public test::UiFixture {
protected:
    // The order of the components matters: Plain comes first to be skipped, and "first" stands
    // before "second", so a journal entry from "second" would mean the wrong component was chosen.
    // Clearing the log lets tests count only their own lines.
    ButtonTest() {
        shop.Add<Plain>();
        first = &AddCounter("first");
        AddCounter("second");
        log.Clear();
    }

    Counter& AddCounter(std::string label) {
        Counter& c = shop.Add<Counter>();
        c.journal  = &journal;
        c.label    = std::move(label);
        return c;
    }

    // A button over the centre of the window, bound to `operation` of the shop.
    Button& AddButton(SceneObject& parent, std::string name, std::string operation,
                      Vec2 offset = Vec2(0.0f)) {
        UiRect& r   = AddBox(parent, std::move(name), offset, {300, 200});
        Button& b   = r.Object().Add<Button>();
        b.target    = Ref<SceneObject>(shop);
        b.operation = std::move(operation);
        return b;
    }

    // Runs two frames after scripting the tap, so the caller can read the journal straight away.
    void TapAt(Vec2 pixel) {
        Input::ScriptTap(pixel);
        engine.Advance(2);
    }

    // Empties the journal as it returns it, so each check sees only the presses since the last
    // one.
    std::vector<std::string> Pressed() { return std::exchange(journal, {}); }

    // The middle of the 1080 x 1920 window. The canvas scale is 1 at that size, so offsets in
    // canvas units can be added to pixels.
    const Vec2               centre{540, 960};
    LogCapture               log;
    std::vector<std::string> journal;
    // These initialisers use the scene of the UiFixture base, which is constructed before any
    // member of this class.
    SceneObject&             shop   = scene.CreateObject("Shop");
    UiCanvas&                canvas = AddCanvas("Canvas");
    Counter*                 first  = nullptr;
};

TEST_F(ButtonTest, TheTopmostButtonUnderThePointerIsPressed) {
    Button& a     = AddButton(canvas.Object(), "A", "Ping");
    Button& b     = AddButton(canvas.Object(), "B", "Buy", {100, 0});
    b.hasArgument = true;
    b.argument    = 250;

    TapAt(centre); // both overlap here; B is the later sibling, drawn on top
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Buy 250"}));
    // A spans x 390 to 690 and B, shifted by 100, spans 490 to 790. The tap at 400 is left of B.
    TapAt(centre - Vec2(140, 0)); // only A is there
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Ping"}));

    a.Object().BringToFront();
    TapAt(centre);
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Ping"}));

    a.interactable = false; // passes the press through
    TapAt(centre);
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Buy 250"}));
    // With A not interactable and B inactive, nothing is left to take the press.
    b.Object().SetActive(false);
    TapAt(centre);
    EXPECT_TRUE(Pressed().empty());
    TapAt({10, 10}); // nothing there
    EXPECT_TRUE(Pressed().empty());
}

TEST_F(ButtonTest, WithoutLayoutPassesAPressFindsTheButtonWhereItIsNow) {
    ui.SetLayoutEveryFrame(false);
    Button& a = AddButton(canvas.Object(), "A", "Ping");
    engine.Advance(3);
    TapAt(centre);
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Ping"}));

    // The box now spans x 690 to 990 and y 1360 to 1560, so the old centre lies outside it and a
    // hit there would come from a stale rectangle.
    a.Object().Get<UiRect>()->anchoredPosition = Vec3(300, 500, 0); // moved between passes
    engine.Advance(3);
    EXPECT_EQ(ui.DrawnCentre(a.Object()), centre + Vec2(300, 500));
    TapAt(centre);
    EXPECT_TRUE(Pressed().empty());
    TapAt(centre + Vec2(300, 500));
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Ping"}));
}

TEST_F(ButtonTest, AHigherCanvasWinsAndABlockingPanelStopsPressesBelowIt) {
    UiCanvas& popup = AddCanvas("Popup", 10);
    AddButton(popup.Object(), "OnTop", "Ping");
    AddButton(canvas.Object(), "Below", "Buy").hasArgument = true; // made later, drawn earlier
    TapAt(centre);
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Ping"}));

    popup.Object().SetActive(false);
    // Anchored to all four corners with no inset, the panel covers the whole canvas, and as a
    // later sibling it is drawn over "Below". It has no button, so the press ends there.
    UiRect& panel       = AddRect(canvas.Object(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel.blocksPointer = true;
    TapAt(centre);
    EXPECT_TRUE(Pressed().empty());

    // A blocking picture inside a button hands the press to its button.
    Button& close = AddButton(panel.Object(), "Close", "Ping", {0, 400});
    AddBox(close.Object(), "Icon", {0, 0}, {100, 100}).blocksPointer = true;
    TapAt(centre + Vec2(0, 400));
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Ping"}));
    // The hit is reported as the button's object, not the icon that was touched.
    EXPECT_EQ(ui.TargetAt(centre + Vec2(0, 400)), &close.Object());
}

TEST_F(ButtonTest, PressRunsTheFirstDeclaringComponentWithItsArgument) {
    Button& buy     = AddButton(canvas.Object(), "Buy", "Buy");
    buy.hasArgument = true;
    buy.argument    = 1000;
    EXPECT_TRUE(buy.Press());
    EXPECT_TRUE(buy.Press(7)); // the driver's override
    first->SetEnabled(false);  // disabled components still run bound operations
    EXPECT_TRUE(buy.Press());
    // The override of 7 lasts for one call: the next press uses the button's own 1000 again.
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Buy 1000", "first:Buy 7", "first:Buy 1000"}));
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(ButtonTest, BrokenBindingsAreRefusedAndReportedOnce) {
    Button& noArgument = AddButton(canvas.Object(), "NoArgument", "Buy");
    Button& misspelt   = AddButton(canvas.Object(), "Misspelt", "Pnig");
    Button& untargeted = AddButton(canvas.Object(), "Untargeted", "Ping");
    // Only the target is removed; the operation name stays valid, so the missing target is the
    // sole fault.
    untargeted.target.Reset();
    engine.Step(); // start-up checks every binding
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "Button \"Canvas/NoArgument\": operation \"Buy\" of Counter takes an "
                        "argument but the button sets none (hasArgument is false)"),
              1);
    EXPECT_TRUE(
        log.Contains("Button \"Canvas/Misspelt\": no component of \"Shop\" declares an operation \"Pnig\""));
    EXPECT_TRUE(log.Contains("Button \"Canvas/Untargeted\": no target object"));

    std::string problem;
    // The reason comes back through the pointer even though the log stays quiet on repeated
    // presses.
    EXPECT_FALSE(noArgument.Press(std::nullopt, &problem));
    EXPECT_NE(problem.find("takes an argument"), std::string::npos);
    EXPECT_TRUE(noArgument.Press(5)); // an explicit argument is enough
    EXPECT_FALSE(misspelt.Press());
    EXPECT_EQ(log.Lines().size(), 3u); // not repeated on every press
    EXPECT_EQ(Pressed(), (std::vector<std::string>{"first:Buy 5"}));

    // This button still names an unknown operation, yet the reason given is that it is not
    // interactable: that check comes first.
    misspelt.interactable = false;
    EXPECT_FALSE(misspelt.Press(std::nullopt, &problem));
    EXPECT_EQ(problem, "button \"Canvas/Misspelt\": not interactable");
}

TEST_F(ButtonTest, HitTestingFollowsTheDrawnRotationAndScale) {
    Button& wide = AddButton(canvas.Object(), "Wide", "Ping"); // 300 x 200
    // The 300 x 200 box becomes 200 wide and 300 tall. A point 140 from the centre is inside the
    // half height of 150 but outside the half width of 100.
    wide.Object().SetLocalRotation(FromEulerDegrees({0, 0, 90}));
    engine.Step();
    EXPECT_EQ(ui.TargetAt(centre + Vec2(0, 140)), &wide.Object()); // tall now
    EXPECT_EQ(ui.TargetAt(centre + Vec2(140, 0)), nullptr);

    wide.Object().SetLocalRotation(IdentityRotation());
    // At zero scale the box has no area and its transform has no inverse, and hit testing must
    // still answer with no target.
    wide.Object().SetLocalScale(Vec3(0.0f)); // about to pop in
    engine.Step();
    EXPECT_EQ(ui.TargetAt(centre), nullptr);
    // Doubling x gives a half width of 300, so 290 hits where the unscaled 150 would miss.
    wide.Object().SetLocalScale(Vec3(2.0f, 1.0f, 1.0f));
    engine.Step();
    EXPECT_EQ(ui.TargetAt(centre + Vec2(290, 0)), &wide.Object());
}

} // namespace
} // namespace gym
