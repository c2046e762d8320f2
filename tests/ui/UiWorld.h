// A level's user interface built in code: GameManager, the six views under one canvas with
// UIManager, the HUD with its counter and coin template, and the shop with its nine items.
// Input and UI systems are installed, so taps reach buttons as a player's would; every raised
// event and every log line is recorded (testHost).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "../TestHost.h"
#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/StoredKeys.h"
#include "platform/camera/Camera.h"
#include "platform/camera/CameraSystem.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/Template.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/UiTypes.h"
#include "ui/InGameViewManager.h"
#include "ui/UIManager.h"
#include "unlocks/UpgradeViewManager.h"

namespace gym::test {

// Members are declared in dependency order, and C++ destroys them in reverse. Tests call Build, or
// Play to get past the menu as well, and then drive the world with taps, raised events and
// Seconds.
struct UiWorld {
    // A world on its own fresh store, or on `shared` (a second level after the first).
    explicit UiWorld(SettingsStore* shared = nullptr) : testHost(3, shared) {
        engine.AddSystem(input);
        engine.AddSystem(ui);
        engine.AddSystem(cameras);
    }

    // Comes first because the engine below is constructed from its Parts, and so that it is the
    // last member to go.
    TestHost testHost; // the store, seed 3, the raised events and the log lines of this world
    // Templates and systems outlive the engine, which closes its scene last.
    Template     coinTemplate{"Coin", MakeUiObject("Coin", Vec2(60.0f))};
    Template     tapTemplate{"TapText", MakeText("TapText")};
    Template     workerTemplate{"Worker", std::make_unique<SceneObject>("Worker")};
    InputSystem  input;
    // Takes the input system by reference, so that one must be declared above it.
    UiSystem     ui{input};
    CameraSystem cameras;
    Engine       engine{&testHost.Parts()};
    // A reference into the engine, which therefore has to be declared earlier. Build puts its
    // objects into this scene.
    Scene&       scene = engine.NewScene("Level1");

    // Null until Build has run. These pointers do not own anything; they give tests direct access
    // to objects and components of the scene.
    SceneObject*        canvas     = nullptr;
    UIManager*          screens    = nullptr;
    InGameViewManager*  hud        = nullptr;
    UpgradeViewManager* shop       = nullptr;
    Joystick*           joystick   = nullptr;
    UiText*             levelLabel = nullptr;

    struct Item {
        SceneObject* buy   = nullptr;
        SceneObject* check = nullptr;
    };
    std::array<Item, 9> items; // in the order of the shop's table

    // Builds the level's objects; start-up runs on the next Step.
    void Build() {
        scene.CreateObject("GameManager").Add<GameManager>();
        SceneObject& cam = scene.CreateObject("Camera");
        // Looks at the world's origin, so money collected at (0, 0, 0), as in the HUD tests, has a
        // point on the screen from which its coin can start.
        cam.SetLocalPosition(Vec3(0.0f, 10.0f, -10.0f));
        cam.LookAt(Vec3(0.0f));
        cam.Add<Camera>();

        canvas = &scene.CreateObject("UI");
        canvas->Add<UiCanvas>();
        screens = &canvas->Add<UIManager>();
        shop    = &canvas->Add<UpgradeViewManager>();

        // The order in which the views are created is their drawing order, so moving a block
        // changes what lies on top.
        SceneObject& joystickView = View("JoystickView");
        joystick                  = &joystickView.Add<Joystick>();
        SceneObject& inGame       = View("InGameView");
        hud                       = &inGame.Add<InGameViewManager>();
        // The icon and then the counter are the HUD's first two children. Tests count on this: a
        // coin is child 2, and two children mean that none is in flight.
        SceneObject& target       = Box(inGame, "MoneyIcon", Vec2(400.0f, -800.0f), Vec2(80.0f));
        hud->moneyTarget          = Ref<SceneObject>(target);
        hud->scoreText =
            Ref<UiText>(Box(inGame, "Score", Vec2(250.0f, -800.0f), Vec2(200.0f, 80.0f)).Add<UiText>());
        // The HUD's cheering template is left unset on purpose; the popup test expects
        // OnCheeringText to add nothing.
        hud->moneyTemplate   = TemplateRef{&coinTemplate};
        hud->floatingTapText = TemplateRef{&tapTemplate};

        SceneObject& menu = View("MainMenuView");
        levelLabel        = &Box(menu, "Level", Vec2(0.0f, -500.0f), Vec2(600.0f, 120.0f)).Add<UiText>();
        menu.Add<MainMenuViewManager>().currentLevel = Ref<UiText>(levelLabel);

        SceneObject& shopView                 = View("UpgradeView");
        shopView.Get<UiRect>()->blocksPointer = true;
        SceneObject& funds = Box(shopView, "NotEnoughFunds", Vec2(0.0f, -700.0f), Vec2(600.0f, 100.0f));
        Box(shopView, "Title", Vec2(0.0f, -700.0f), Vec2(600.0f, 100.0f));
        shop->notenoughfundsView                         = Ref<UiRect>(funds.Get<UiRect>());
        shop->cashierTemplate                            = TemplateRef{&workerTemplate};
        shop->assisstant1Template                        = TemplateRef{&workerTemplate};
        // An entry's position is the item's index everywhere below: its place in the grid, its
        // price and its slot in items. The spelling is part of the binding, because a button
        // refers to its operation by this text.
        static constexpr std::array<const char*, 9> kOps = {
            "BuyCashier",      "BuyAssissant1",      "BuyAssissant2",         "BuyAssissant3",
            "BuyYourCapacity", "BuyYourChargeSpeed", "BuyAssisstantCapacity", "BuyAssisstantChargeSpeed",
            "BuyVIPClient"};
        for (size_t i = 0; i < items.size(); ++i) {
            // Three columns, 300 apart and centred on the view: item 5 is in column 2 and row 1,
            // which gives (300, 0).
            const Vec2   at(static_cast<float>(i % 3) * 300.0f - 300.0f,
                            static_cast<float>(i / 3) * 300.0f - 300.0f);
            SceneObject& buy   = Box(shopView, std::string(kOps[i]), at, Vec2(200.0f, 100.0f));
            Button&      b     = buy.Add<Button>();
            // The canvas is the target because the UpgradeViewManager was added there and not to
            // the shop's own view.
            b.target           = Ref<SceneObject>(*canvas);
            b.operation        = kOps[i];
            b.hasArgument      = true;
            // Prices run from 100 to 900, a different one for each item, so the amount paid tells
            // which button was pressed. Item 4 costs 500.
            b.argument         = 100 * static_cast<int32_t>(i + 1);
            // Lies on the same spot as its buy button and starts hidden, so an item that has not
            // been bought shows just the button.
            SceneObject& check = Box(shopView, std::string(kOps[i]) + "Check", at, Vec2(100.0f));
            check.SetActive(false);
            items[i] = {&buy, &check};
        }
        // The indices follow kOps: 0 is the cashier, 1 to 3 the assistants, 4 and 5 the player's
        // upgrades, 6 and 7 the assistants' upgrades and 8 the VIP client. Reordering the table
        // means changing these lines too.
        shop->cashierBuyButton                 = Ref<SceneObject>(items[0].buy);
        shop->cashierCheckButton               = Ref<SceneObject>(items[0].check);
        shop->assisstant1BuyButton             = Ref<SceneObject>(items[1].buy);
        shop->assisstant1CheckButton           = Ref<SceneObject>(items[1].check);
        shop->assisstant2BuyButton             = Ref<SceneObject>(items[2].buy);
        shop->assisstant2CheckButton           = Ref<SceneObject>(items[2].check);
        shop->assisstant3BuyButton             = Ref<SceneObject>(items[3].buy);
        shop->assisstant3CheckButton           = Ref<SceneObject>(items[3].check);
        shop->yourCapacityBuyButton            = Ref<SceneObject>(items[4].buy);
        shop->yourCapacityCheckButton          = Ref<SceneObject>(items[4].check);
        shop->yourChargeSpeedBuyButton         = Ref<SceneObject>(items[5].buy);
        shop->yourChargeSpeedCheckButton       = Ref<SceneObject>(items[5].check);
        shop->assisstantCapacityBuyButton      = Ref<SceneObject>(items[6].buy);
        shop->assisstantCapacityCheckButton    = Ref<SceneObject>(items[6].check);
        shop->assisstantChargeSpeedBuyButton   = Ref<SceneObject>(items[7].buy);
        shop->assisstantChargeSpeedCheckButton = Ref<SceneObject>(items[7].check);
        shop->vipBuyButton                     = Ref<SceneObject>(items[8].buy);
        shop->vipCheckButton                   = Ref<SceneObject>(items[8].check);

        SceneObject& win                 = View("WinView");
        win.Get<UiRect>()->blocksPointer = true;
        // The name is used by the test of the win button, which finds the object by it.
        SceneObject& next                = Box(win, "Next", Vec2(0.0f, 400.0f), Vec2(500.0f, 150.0f));
        Button&      nb                  = next.Add<Button>();
        // The target is the win view itself, which receives its WinViewManager just below. The
        // operation is held as text, so the component may be added after the button.
        nb.target                        = Ref<SceneObject>(win);
        nb.operation                     = "RestartGame";
        win.Add<WinViewManager>();
        SceneObject& lose = View("LoseView");
        lose.Add<LoseViewManager>();

        // Set before the first Step, because UIManager needs its views once start-up runs.
        screens->InGameView   = Ref<SceneObject>(inGame);
        screens->MainMenuView = Ref<SceneObject>(menu);
        screens->WinView      = Ref<SceneObject>(win);
        screens->LoseView     = Ref<SceneObject>(lose);
        screens->JoystickView = Ref<SceneObject>(joystickView);
        screens->UpgradeView  = Ref<SceneObject>(shopView);
    }

    // Builds, runs start-up and taps past the main menu, so the HUD has started.
    void Play() {
        // The order is fixed: Build creates the objects, the Step runs their start-up, and only
        // then is there a menu for the tap to dismiss. Stored settings that start-up should see
        // must be written before this call.
        Build();
        engine.Step();
        Tap(Vec2(540.0f, 300.0f));
    }

    // A tap as a player's finger: down in one frame, up in the next.
    void Tap(Vec2 at) {
        Input::ScriptTap(at);
        // Two frames, one for the press and one for the release. A single Step would leave the
        // finger down.
        engine.Step();
        engine.Step();
    }
    void TapCentre(const SceneObject& o) {
        // Brings the rectangles up to date first, so the tap also hits an object whose view has
        // only just appeared.
        ui.Layout();
        Tap(o.Get<UiRect>()->ScreenRect().Center());
    }

    void Seconds(double s) {
        // Time moves in whole frames, so the wait may run over by part of a frame. The 1e-9 allows
        // for rounding in the summed clock; without it, a sum a hair below the end would cost one
        // frame more.
        const double end = engine.Clock().now + s - 1e-9;
        while (engine.Clock().now < end) engine.Step();
    }

    GameManager* Game() { return FindComponent<GameManager>(); }

    // Views and boxes: full-screen views in drawing order, centred boxes inside them.
    SceneObject& View(std::string name) {
        // Needs the canvas, so it can be used only after Build has created it. Anchors from 0 to 1
        // with no size of its own stretch the view over its whole parent.
        SceneObject& o = scene.CreateObject(std::move(name), canvas);
        UiRect&      r = o.Add<UiRect>();
        r.anchorMin    = Vec3(0.0f);
        r.anchorMax    = Vec3(1.0f, 1.0f, 0.0f);
        r.size         = Vec3(0.0f);
        return o;
    }
    SceneObject& Box(SceneObject& parent, std::string name, Vec2 at, Vec2 size) {
        SceneObject& o     = scene.CreateObject(std::move(name), &parent);
        UiRect&      r     = o.Add<UiRect>();
        r.anchoredPosition = Vec3(at, 0.0f);
        r.size             = Vec3(size, 0.0f);
        return o;
    }

    // An unset reference counts as not visible. A view that is active itself but sits under an
    // inactive parent does too.
    bool Visible(const Ref<SceneObject>& view) const { return view.Get() && view->ActiveInHierarchy(); }

    // Makes an object that belongs to no scene, for a Template to own. It is static, so the
    // template members can call it while the world is still being constructed.
    static std::unique_ptr<SceneObject> MakeUiObject(std::string name, Vec2 size) {
        auto o                = std::make_unique<SceneObject>(std::move(name));
        o->Add<UiRect>().size = Vec3(size, 0.0f);
        return o;
    }
    static std::unique_ptr<SceneObject> MakeText(std::string name) {
        auto o = MakeUiObject(std::move(name), Vec2(300.0f, 80.0f));
        o->Add<UiText>();
        return o;
    }
};

} // namespace gym::test
