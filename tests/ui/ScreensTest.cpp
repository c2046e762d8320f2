/*
 * Walks the user interface through its screens and checks which views are visible after each
 * sequence of touches and events. The table-driven test replays a list of steps in a UiWorld and
 * compares all six views at once. The separate tests cover what visibility does not show: the
 * single game start, the level label, the joystick after the shop, the recorded outcome and the
 * loading of the next level.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "UiWorld.h"

namespace gym {
namespace {

using test::UiWorld;

// Which of the six views are visible: menu, in-game, win, lose, joystick, shop.
struct Views {
    // The order matters: VisibleViews and the table below fill these by position, so a swapped
    // pair would still compile.
    bool        menu, inGame, win, lose, joystick, shop;
    friend bool operator==(const Views&, const Views&) = default;
};
// GoogleTest prints both sides of a failed comparison with this, as the names of the visible
// views.
std::ostream& operator<<(std::ostream& os, const Views& v) {
    return os << (v.menu ? "menu " : "") << (v.inGame ? "in-game " : "") << (v.win ? "win " : "")
              << (v.lose ? "lose " : "") << (v.joystick ? "joystick " : "") << (v.shop ? "shop" : "");
}

Views VisibleViews(const UiWorld& w) {
    const UIManager& s = *w.screens;
    return {w.Visible(s.MainMenuView), w.Visible(s.InGameView),   w.Visible(s.WinView),
            w.Visible(s.LoseView),     w.Visible(s.JoystickView), w.Visible(s.UpgradeView)};
}

enum class Step { Start, Touch, OpenShop, CloseShop, Success, Fail, Wait2s };

struct ScreenCase {
    const char*       name;
    std::vector<Step> steps;
    Views             after;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenStates : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenStates, ShowTheirViews) {
    UiWorld w;
    // Only Build and not Play, so the steps themselves decide when start-up and the first touch
    // happen.
    w.Build();
    for (Step s : GetParam().steps) {
        switch (s) {
        case Step::Start: w.engine.Step(); break;
        case Step::Touch: w.Tap(Vec2(540.0f, 1500.0f)); break;
        case Step::OpenShop: EventManager::OnShowUpgradeView().Raise(); break;
        case Step::CloseShop: EventManager::OnHideUpgradeView().Raise(); break;
        case Step::Success: EventManager::OnLevelSuccess().Raise(); break;
        case Step::Fail: EventManager::OnLevelFail().Raise(); break;
        // Slightly less than the two-second delay. One wait ends at 1.95 s, before the change, and
        // two end at 3.9 s, well after it.
        case Step::Wait2s: w.Seconds(1.95); break;
        }
    }
    // The two-second waits resume a frame or two later: the state before and after it.
    EXPECT_EQ(VisibleViews(w), GetParam().after);
}

using S = Step;
// The two outcomes differ while they wait: success hides the joystick at once and keeps the
// in-game view, failure hides the in-game view and keeps the joystick. An open shop replaces the
// joystick but not the in-game view.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenStates,
    ::testing::Values(
        ScreenCase{"main menu", {S::Start}, {true, false, false, false, true, false}},
        ScreenCase{
            "playing after the first touch", {S::Start, S::Touch}, {false, true, false, false, true, false}},
        ScreenCase{"shop open", {S::Start, S::Touch, S::OpenShop}, {false, true, false, false, false, true}},
        ScreenCase{"shop closed",
                   {S::Start, S::Touch, S::OpenShop, S::CloseShop},
                   {false, true, false, false, true, false}},
        ScreenCase{"won, waiting",
                   {S::Start, S::Touch, S::Success, S::Wait2s},
                   {false, true, false, false, false, false}},
        ScreenCase{"won",
                   {S::Start, S::Touch, S::Success, S::Wait2s, S::Wait2s},
                   {false, false, true, false, false, false}},
        ScreenCase{"won while the shop is open: the shop stays",
                   {S::Start, S::Touch, S::OpenShop, S::Success, S::Wait2s, S::Wait2s},
                   {false, false, true, false, false, true}},
        ScreenCase{"failed, waiting",
                   {S::Start, S::Touch, S::Fail, S::Wait2s},
                   {false, false, false, false, true, false}},
        ScreenCase{"failed",
                   {S::Start, S::Touch, S::Fail, S::Wait2s, S::Wait2s},
                   {false, false, false, true, true, false}}));

TEST(Screens, TheFirstTouchStartsTheGameOnce) {
    UiWorld w;
    w.Build();
    w.engine.Step();
    EXPECT_FALSE(w.Game()->IsGameStarted());
    w.Tap(Vec2(540.0f, 1500.0f));
    // The second tap must not start the game again, so the event count stays at 1.
    w.Tap(Vec2(540.0f, 1500.0f));
    EXPECT_TRUE(w.Game()->IsGameStarted());
    EXPECT_EQ(w.testHost.Count("OnGameStart"), 1);
}

TEST(Screens, TheMenuShowsTheStoredLevelNumber) {
    for (auto [stored, label] :
         {std::pair{0, "LEVEL 1"}, {4, "LEVEL 4"}, {23, "LEVEL 23"}, {-2, "LEVEL 1"}}) {
        UiWorld w;
        // 0 leaves the key unwritten and must read as level 1, as must the negative value. 23 is
        // past the ten level scenes and is still shown as it is.
        if (stored != 0) StoredSettings::Set("CURRENT_LEVEL", stored);
        w.Build();
        w.engine.Step();
        EXPECT_EQ(w.levelLabel->text, label) << "stored " << stored;
    }
}

TEST(Screens, ClosingTheShopStopsAHeldJoystick) {
    UiWorld w;
    w.Play();
    EventManager::OnShowUpgradeView().Raise();
    Input::ScriptJoystick(0.0f, 1.0f); // the finger stays down throughout
    w.engine.Step();
    EventManager::OnHideUpgradeView().Raise();
    w.engine.Step();
    // A second frame with the finger still down: the joystick must not pick the old touch up again
    // after the shop has closed.
    w.engine.Step();
    EXPECT_EQ(w.joystick->Horizontal(), 0.0f);
    EXPECT_EQ(w.joystick->Vertical(), 0.0f);
}

TEST(Screens, TheOutcomeIsRecorded) {
    UiWorld won;
    won.Play();
    EventManager::OnLevelSuccess().Raise();
    // The fallback of -1 tells a recorded success, which is 0, from a flag that was never written.
    EXPECT_EQ(StoredSettings::Get("LEVEL_FAIL", -1), 0);
    UiWorld lost;
    lost.Play();
    EventManager::OnLevelFail().Raise();
    EXPECT_EQ(StoredSettings::Get("LEVEL_FAIL", -1), 1);
}

TEST(Screens, TheWinButtonLoadsTheNextLevel) {
    UiWorld                  w;
    std::vector<std::string> requested;
    // Answers each request with an empty scene of that name and notes it, so the test needs no
    // assets to see which level was asked for.
    w.engine.SetSceneSource([&](std::string_view name, std::string&) {
        requested.emplace_back(name);
        return std::make_unique<Scene>(std::string(name));
    });
    StoredSettings::Set("CURRENT_LEVEL", 3);
    w.Play();
    EventManager::OnLevelSuccess().Raise(); // GameManager advances the level to 4
    // Past the two-second delay, so the win view is up and its button can take the tap.
    w.Seconds(2.1);
    w.TapCentre(*w.screens->WinView->FindChild("Next"));
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(requested.empty());
    EXPECT_EQ(requested.back(), "Level4");
    EXPECT_EQ(w.engine.CurrentScene()->Name(), "Level4");
}

} // namespace
} // namespace gym
