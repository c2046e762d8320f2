/*
 * Raises money events in a built level and checks what the HUD's balance does with them as
 * simulated time passes. A collected coin counts only when its flight to the counter ends, about
 * half a second later, so a test raises OnCollectMoney and then runs the clock past the landing.
 * After a landing the same number has to stand in the HUD, its text, GameManager and the stored
 * settings. Stored values are written before Play, because start-up reads them. The test that
 * spans two levels gives both worlds one store.
 */
#include <algorithm>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "UiWorld.h"

namespace gym {
namespace {

using test::UiWorld;

struct CoinCase {
    int32_t storedLevel; // 0: never written
    int32_t value;
};
// GoogleTest finds this overload by argument lookup and prints a failing case with it instead of
// dumping the struct's bytes.
void PrintTo(const CoinCase& c, std::ostream* os) { *os << "stored level " << c.storedLevel; }

class CoinValue : public ::testing::TestWithParam<CoinCase> {};

TEST_P(CoinValue, ALandedCoinAddsTheLevelsValueAndIsStored) {
    UiWorld w;
    // Level 0 leaves the key unwritten, so that case covers the fallback for a missing level,
    // which pays 10 like level 1.
    if (GetParam().storedLevel != 0) StoredSettings::Set("CURRENT_LEVEL", GetParam().storedLevel);
    w.Play();
    EventManager::OnCollectMoney().Raise(Vec3(0.0f));
    // 0.45 s and then 0.1 s more bracket the landing: the balance must still be 0 at 0.45 s and
    // changed by 0.55 s.
    w.Seconds(0.45);
    EXPECT_EQ(w.hud->Balance(), 0) << "the coin is still in flight";
    EXPECT_EQ(w.hud->scoreText->text, "0");
    w.Seconds(0.1);
    EXPECT_EQ(w.hud->Balance(), GetParam().value);
    EXPECT_EQ(w.hud->scoreText->text, std::to_string(GetParam().value));
    // The fallback of -1 is no possible result here, so a balance that was never written cannot
    // pass as a stored one.
    EXPECT_EQ(StoredSettings::Get("BALANCE", -1), GetParam().value);
    EXPECT_EQ(w.Game()->GetBalance(), GetParam().value);
    EXPECT_EQ(w.hud->Object().ChildCount(), 2u) << "the landed coin is gone (icon and counter remain)";
}

// A stored level below 1 (edited or damaged) is level 1.
INSTANTIATE_TEST_SUITE_P(Levels, CoinValue,
                         ::testing::Values(CoinCase{0, 10}, CoinCase{1, 10}, CoinCase{2, 5}, CoinCase{12, 5},
                                           CoinCase{-3, 10}));

TEST(InGameView, CoinsFlyFromThePileToTheCounter) {
    UiWorld w;
    w.Play();
    EventManager::OnCollectMoney().Raise(Vec3(0.0f));
    // The icon and the counter are children 0 and 1, so the new coin is child 2. The pointer is
    // used only up to 0.25 s, before the landing removes the coin.
    SceneObject* coin = w.hud->Object().Child(2);
    ASSERT_NE(coin, nullptr);
    const Vec2 start = coin->Get<UiRect>()->ScreenPosition();
    const Vec2 pile  = Vec2(Camera::Main()->WorldToScreen(Vec3(0.0f)));
    EXPECT_NEAR(start.x, pile.x, 0.5f);
    EXPECT_NEAR(start.y, pile.y, 0.5f);
    w.Seconds(0.25);
    const Vec2 half   = coin->Get<UiRect>()->ScreenPosition();
    const Vec2 target = w.hud->moneyTarget->Get<UiRect>()->ScreenPosition();
    // The flight takes about 0.5 s, so 0.25 s is its middle. The 25 pixels of slack absorb the
    // clock moving in whole frames.
    EXPECT_NEAR(glm::distance(half, glm::mix(start, target, 0.5f)), 0.0f, 25.0f) << "linear, half way";
}

struct HelpCase {
    const char* name;
    int32_t     level;
    int32_t     startBalance;
    int         coins;
    int         placeholderHelp; // OnShowPlaceholderZone raised
    int         upgradeHelp;     // OnShowUpgradeZone raised
};
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpSteps : public ::testing::TestWithParam<HelpCase> {};

// Both limits are strict. At level 2 a coin is worth 5, so 95 + 5 = 100 raises nothing and the
// next coin, at 105, raises the placeholder step.
TEST_P(HelpSteps, FireOnceWhenALandingLeavesTheBalanceStrictlyAbove) {
    const HelpCase c = GetParam();
    UiWorld        w;
    StoredSettings::Set("CURRENT_LEVEL", c.level);
    StoredSettings::Set("BALANCE", c.startBalance);
    w.Play();
    EXPECT_EQ(w.testHost.Count("OnShowPlaceholderZone") + w.testHost.Count("OnShowUpgradeZone"), 0)
        << "a loaded balance raises nothing before a coin lands";
    for (int i = 0; i < c.coins; ++i) {
        EventManager::OnCollectMoney().Raise(Vec3(0.0f));
        // Each coin lands before the next is raised, so the balance passes through every
        // intermediate value instead of jumping.
        w.Seconds(0.6);
    }
    EXPECT_EQ(w.testHost.Count("OnShowPlaceholderZone"), c.placeholderHelp);
    EXPECT_EQ(w.testHost.Count("OnShowUpgradeZone"), c.upgradeHelp);
    // A step fires at most once and its flag is 0 or 1, so the same expected number serves for the
    // event count and for the stored flag.
    EXPECT_EQ(StoredSettings::Get("IS_PLACEHOLDER_HELP_SHOWN", 0), c.placeholderHelp);
    EXPECT_EQ(StoredSettings::Get("IS_UPGRADE_HELP_SHOWN", 0), c.upgradeHelp);
    if (c.placeholderHelp && c.upgradeHelp) {
        const std::vector<std::string> names = w.testHost.Names();
        const auto                     first = std::find(names.begin(), names.end(), "OnShowPlaceholderZone");
        const auto                     then  = std::find(names.begin(), names.end(), "OnShowUpgradeZone");
        EXPECT_LT(first, then) << "the placeholder step comes first";
    }
}

// 195 + 5 = 200 is above 100 but not above 200, so only the first step fires; 205 fires the second
// too. From 250 at level 1 one coin gives 260, which passes both limits in a single landing, and
// that is the case in which the order of the two events matters.
INSTANTIATE_TEST_SUITE_P(Thresholds, HelpSteps,
                         ::testing::Values(HelpCase{"exactly 100 reveals nothing", 2, 95, 1, 0, 0},
                                           HelpCase{"95 then two coins: once at 105", 2, 95, 2, 1, 0},
                                           HelpCase{"later coins raise nothing more", 2, 95, 5, 1, 0},
                                           HelpCase{"exactly 200 reveals no shop", 2, 195, 1, 1, 0},
                                           HelpCase{"205 reveals the shop", 2, 195, 2, 1, 1},
                                           HelpCase{"loaded above 200: both at the next coin", 1, 250, 1, 1,
                                                    1}));

TEST(InGameView, AHelpStepAlreadyShownStaysQuiet) {
    UiWorld w;
    // 500 + 10 = 510 lies above both limits, so only the two stored flags can keep the events from
    // being raised.
    StoredSettings::Set("BALANCE", 500);
    StoredSettings::Set("IS_PLACEHOLDER_HELP_SHOWN", 1);
    StoredSettings::Set("IS_UPGRADE_HELP_SHOWN", 1);
    w.Play();
    EventManager::OnCollectMoney().Raise(Vec3(0.0f));
    w.Seconds(0.6);
    EXPECT_EQ(w.testHost.Count("OnShowPlaceholderZone") + w.testHost.Count("OnShowUpgradeZone"), 0);
}

struct BalanceCase {
    const char* name;
    int32_t     stored;
    int32_t     pay;    // OnPayMoney payload, 0: none
    int         coins;  // landed coins of 10
    int32_t     result; // balance shown, mirrored and stored
    bool        error;  // one error line about the stored balance
};
void PrintTo(const BalanceCase& c, std::ostream* os) { *os << c.name; }

class Balance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(Balance, IsShownMirroredAndStoredWithoutWrapping) {
    const BalanceCase c = GetParam();
    UiWorld           w;
    StoredSettings::Set("BALANCE", c.stored);
    w.Play();
    // Checked before any event, so it shows what loading alone does: a negative stored value
    // arrives as 0.
    EXPECT_EQ(w.Game()->GetBalance(), std::max(0, c.stored)) << "loaded and handed to GameManager";
    if (c.pay != 0) EventManager::OnPayMoney().Raise(c.pay);
    // The coins are raised in the same instant and fly together, so one wait of 0.6 s lands them
    // all.
    for (int i = 0; i < c.coins; ++i) EventManager::OnCollectMoney().Raise(Vec3(0.0f));
    w.Seconds(0.6);
    EXPECT_EQ(w.hud->Balance(), c.result);
    EXPECT_EQ(w.Game()->GetBalance(), c.result);
    EXPECT_EQ(w.hud->scoreText->text, std::to_string(c.result));
    EXPECT_EQ(StoredSettings::Get("BALANCE", -1), c.result);
    EXPECT_EQ(w.testHost.ErrorCount(), c.error ? 1 : 0);
}

// Starting at kMax - 15, the first coin gives kMax - 5. The second would pass the limit, so the
// balance stops at kMax, and the third leaves it there.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// The payment comes before the coins: 300 - 120 = 180, then three coins of 10 make 210. Paying 50
// from 30 gives 0, not -20. A stored -40 counts as 0, so one coin makes 10, and the bad value is
// logged once.
INSTANTIATE_TEST_SUITE_P(
    Cases, Balance,
    ::testing::Values(BalanceCase{"a payment of 1 from 1", 1, 1, 0, 0, false},
                      BalanceCase{"payment then coins", 300, 120, 3, 210, false},
                      BalanceCase{"coins saturate at the 32-bit limit", kMax - 15, 0, 3, kMax, false},
                      BalanceCase{"an overpayment stops at 0", 30, 50, 0, 0, false},
                      BalanceCase{"a stored negative balance starts at 0", -40, 0, 1, 10, true},
                      BalanceCase{"a stored lowest value starts at 0", std::numeric_limits<int32_t>::min(), 0,
                                  0, 0, true}));

TEST(InGameView, CoinsCollectedWhileHiddenAreNotCounted) {
    UiWorld w;
    w.Play();
    w.hud->Object().SetActive(false);
    EventManager::OnCollectMoney().Raise(Vec3(0.0f));
    EventManager::OnPayMoney().Raise(5);
    // Longer than a flight, so a coin that had been launched in spite of the hidden HUD would have
    // landed and made the balance 10.
    w.Seconds(0.6);
    EXPECT_EQ(w.hud->Balance(), 0);
}

TEST(InGameView, PopupsComeAndGo) {
    UiWorld w;
    w.Play();
    const size_t children = w.hud->Object().ChildCount();
    EventManager::OnCheeringText().Raise(); // no cheering template: nothing
    EXPECT_EQ(w.hud->Object().ChildCount(), children);

    std::vector<std::string> info;
    // The sink writes into the local vector by reference, so it has to be removed before the test
    // returns. The checks in between are EXPECTs, which do not leave the function early.
    const int sink = Log::AddSink([&](LogLevel, std::string_view text) { info.emplace_back(text); });
    w.hud->LevelEndHandler();
    EXPECT_EQ(info, std::vector<std::string>{"LevelEndHandlerDelay"});
    EXPECT_EQ(w.hud->Object().ChildCount(), children + 1) << "the first prompt at once";
    // Prompts appear at 0, 0.3, 0.6, 0.9 and 1.2 s, which makes five by 1.3 s.
    w.Seconds(1.3);
    EXPECT_EQ(w.hud->Object().ChildCount(), children + 5) << "then one every 0.3 s";
    for (size_t i = children; i < w.hud->Object().ChildCount(); ++i) {
        float z = ToEulerDegrees(w.hud->Object().Child(i)->Rotation()).z;
        // Angles may come back as 0 to 360, so the upper half is folded to negative: 350 becomes
        // -10. The allowed tilt runs from -20 to 19 degrees, with half a degree of slack.
        if (z > 180.0f) z -= 360.0f;
        EXPECT_GE(z, -20.5f);
        EXPECT_LE(z, 19.5f);
    }
    // Now at 4.3 s. The fifth prompt, made at 1.2 s, went at 4.2 s; a sixth made at 1.5 s would
    // still be here, so this also shows that the series ends at five.
    w.Seconds(3.0);
    EXPECT_EQ(w.hud->Object().ChildCount(), children) << "each prompt 3 s after it was made";
    Log::RemoveSink(sink);
}

} // namespace
} // namespace gym

namespace gym {
namespace {

// GameManager listens from the level's load, the HUD from the game's start: on success the
// reset runs first and the HUD then stores what is left, which the next level loads.
TEST(InGameView, TheBalanceLeftAfterTheExitCarriesOverToTheNextLevel) {
    // Declared outside the block so that it outlives the first world and hands its contents to the
    // second.
    MemorySettingsStore store;
    {
        test::UiWorld w(&store);
        StoredSettings::Set("BALANCE", 5700);
        StoredSettings::Set("CASHIER", 1);
        w.Play();
        // 5700 - 5000 = 700 is what the success event must leave in the store, while the level
        // goes from 1 to 2 and the cashier's flag returns to 0.
        EventManager::OnPayMoney().Raise(5000); // the exit, paid in full
        EventManager::OnLevelSuccess().Raise();
        EXPECT_EQ(StoredSettings::Get("BALANCE", -1), 700);
        EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", -1), 2);
        EXPECT_EQ(StoredSettings::Get("CASHIER", -1), 0);
    }
    test::UiWorld next(&store);
    next.Play();
    EXPECT_EQ(next.hud->Balance(), 700);
    // Level 2 pays 5 per coin, which shows that the new world read the advanced level and not just
    // the balance.
    EXPECT_EQ(next.hud->CoinValue(), 5);
    EXPECT_EQ(next.Game()->GetBalance(), 700);
}

} // namespace
} // namespace gym
