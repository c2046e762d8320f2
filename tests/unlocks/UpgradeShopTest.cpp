/*
 * Buys the items of the upgrade shop by tapping their buttons in a UiWorld and checks what each
 * purchase leaves behind: the balance, the stored key, the check mark and either an event or a
 * worker. One table of items drives both the purchase tests and the restore tests, so a new row is
 * covered by both. Stored values have to be set after the UiWorld exists and before it is played
 * or built, since the start-up reads them. Single tests cover the timing of the notice, the close
 * button and repeated purchases.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "../ui/UiWorld.h"

namespace gym {
namespace {

using test::UiWorld;

// A null `event` marks a staff item, and the tests branch on it: staff must put a worker at
// `spawnAt`, the others must raise their event and add no worker.
struct ItemCase {
    size_t      index;
    const char* operation;
    const char* key;
    const char* event;   // raised after the key is stored; null for staff
    Vec3        spawnAt; // staff only
};
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.operation; }

// The index picks the item's buttons in UiWorld and sets its price. The keys and event names are
// compared as they stand, so their spelling has to match what the shop stores and raises.
const ItemCase kItems[] = {
    {0, "BuyCashier", "CASHIER", nullptr, {-5, 0, 3}},
    {1, "BuyAssissant1", "ASSISSANT1", nullptr, {-2, 0, 3}},
    {2, "BuyAssissant2", "ASSISSANT2", nullptr, {5, 0, 3}},
    {3, "BuyAssissant3", "ASSISSANT3", nullptr, {-3, 0, 1}},
    {4, "BuyYourCapacity", "YOURCAPACITY", "OnUpgradePlayerCapacity", {}},
    {5, "BuyYourChargeSpeed", "CHARGESPEED", "OnUpgradePlayerChargeSpeed", {}},
    {6, "BuyAssisstantCapacity", "ASSISSTANTCAPACITY", "OnUpgradeAssisstantCapacity", {}},
    {7, "BuyAssisstantChargeSpeed", "ASSISSTANTCHARGESPEED", "OnUpgradeAssisstantChargeSpeed", {}},
    {8, "BuyVIPClient", "VIPCLIENT", "OnUpgradeVIPClient", {}},
};

int Workers(UiWorld& w) {
    int n = 0;
    w.engine.CurrentScene()->ForEachObject([&](SceneObject& o) { n += o.Name() == "Worker" ? 1 : 0; });
    return n;
}

// Returns the last match, or null if there is none, so callers check Workers first.
SceneObject* Worker(UiWorld& w) {
    SceneObject* found = nullptr;
    w.engine.CurrentScene()->ForEachObject([&](SceneObject& o) {
        if (o.Name() == "Worker") found = &o;
    });
    return found;
}

class ShopItem : public ::testing::TestWithParam<ItemCase> {
protected:
    // The shop open with `balance`; the item's button passes a price of 100 x (index + 1).
    void Open(int32_t balanceAbovePrice) {
        // The argument is relative to the price: 0 gives exactly enough and -1 one too little. For
        // index 3 the price is 400, so -1 stores 399.
        StoredSettings::Set("BALANCE", Price() + balanceAbovePrice);
        w.Play();
        EventManager::OnShowUpgradeView().Raise();
        w.engine.Step();
        // Events from the start and from opening the shop are dropped, so the first one a test
        // sees comes from its own tap.
        w.testHost.events.clear();
    }
    int32_t      Price() const { return 100 * static_cast<int32_t>(GetParam().index + 1); }
    SceneObject& Buy() { return *w.items[GetParam().index].buy; }
    SceneObject& Check() { return *w.items[GetParam().index].check; }

    UiWorld w;
};

TEST_P(ShopItem, ABalanceEqualToThePriceBuysIt) {
    const ItemCase c = GetParam();
    Open(0);
    // Starts at -1 to keep three outcomes apart: the event never came (-1), it came before the key
    // was stored (0), or after (1).
    int32_t keyWhenRaised = -1;
    if (c.event) {
        const std::string key = c.key;
        // This observer also records the names into testHost.events, because the checks on the
        // first and last event below read them from there.
        EventObserver::Set([&, key](std::string_view name, const EventPayload&) {
            w.testHost.events.push_back({std::string(name), EventPayload{}, Time::Frame()});
            if (name == c.event) keyWhenRaised = StoredSettings::Get(key, 0);
        });
    }
    w.TapCentre(Buy());
    EXPECT_EQ(w.hud->Balance(), 0);
    // The default of -1 tells a stored zero from a key that was never written.
    EXPECT_EQ(StoredSettings::Get("BALANCE", -1), 0);
    EXPECT_EQ(StoredSettings::Get(c.key, 0), 1);
    EXPECT_FALSE(Buy().ActiveSelf());
    EXPECT_TRUE(Check().ActiveSelf());
    ASSERT_FALSE(w.testHost.events.empty());
    EXPECT_EQ(w.testHost.events.front().name, "OnPayMoney");
    if (c.event) {
        EXPECT_EQ(w.testHost.events.back().name, c.event);
        EXPECT_EQ(keyWhenRaised, 1) << "stored and saved before the event";
        EXPECT_EQ(Workers(w), 0);
    } else {
        ASSERT_EQ(Workers(w), 1);
        EXPECT_EQ(Worker(w)->Position(), c.spawnAt);
        EXPECT_EQ(Worker(w)->Rotation(), IdentityRotation());
        // The worker has to be a root object, not a child of the shop's view.
        EXPECT_EQ(Worker(w)->Parent(), nullptr);
    }
}

TEST_P(ShopItem, OneBelowThePriceOnlyBringsTheNoticeForward) {
    const ItemCase c = GetParam();
    Open(-1);
    SceneObject& notice = w.shop->notenoughfundsView->Object();
    // If the notice were already the last sibling, the check after the tap would pass without the
    // shop doing anything.
    ASSERT_NE(notice.SiblingIndex(), notice.Parent()->ChildCount() - 1);
    w.TapCentre(Buy());
    EXPECT_EQ(notice.SiblingIndex(), notice.Parent()->ChildCount() - 1) << "drawn in front of its siblings";
    EXPECT_EQ(w.hud->Balance(), Price() - 1);
    EXPECT_EQ(StoredSettings::Get("BALANCE", -1), Price() - 1);
    EXPECT_FALSE(StoredSettings::Has(c.key));
    EXPECT_TRUE(Buy().ActiveSelf());
    EXPECT_FALSE(Check().ActiveSelf());
    EXPECT_TRUE(w.testHost.events.empty());
    EXPECT_EQ(Workers(w), 0);
    EXPECT_TRUE(w.Visible(w.screens->UpgradeView)) << "the shop stays open";
}

// The notice is in front for a moment, then the title is again: 1.5 s after the last
// unaffordable press, the shop open or closed meanwhile.
TEST(ShopNotice, ShowsForAMomentAfterTheLastUnaffordablePress) {
    UiWorld w;
    // The first item costs 100, so 99 makes each press unaffordable and must still be there at the
    // end.
    StoredSettings::Set("BALANCE", 99);
    w.Play();
    EventManager::OnShowUpgradeView().Raise();
    w.engine.Step();
    SceneObject&       notice = w.shop->notenoughfundsView->Object();
    const size_t       behind = notice.SiblingIndex();
    const size_t       front  = notice.Parent()->ChildCount() - 1;
    const SceneObject* title  = notice.Parent()->Child(behind + 1);
    ASSERT_EQ(title->Name(), "Title");
    const auto inFront = [&] { return notice.SiblingIndex() == front; };

    w.TapCentre(*w.items[0].buy); // the press lands in the first of the tap's two frames
    // The clock now stands after the tap's second frame, so one frame length is taken off to get
    // the time of the press.
    const double pressed = w.engine.Clock().now - w.engine.Clock().frameLength;
    ASSERT_TRUE(inFront());
    w.Seconds(1.0);
    EXPECT_TRUE(inFront());
    w.TapCentre(*w.items[0].buy); // again, 1 s on: the moment starts over
    const double again = w.engine.Clock().now - w.engine.Clock().frameLength;
    // Runs to 0.1 s past the end of the first press's 1.5 s. Without a restart by the second press
    // the notice would already be back.
    w.Seconds(pressed + 1.5 - w.engine.Clock().now + 0.1);
    EXPECT_TRUE(inFront()) << "the second press keeps it in front";
    EventManager::OnHideUpgradeView().Raise(); // closed meanwhile
    while (inFront() && w.engine.Clock().now < again + 3.0) w.engine.Step();
    // The loop above gives up 3 s after the second press, so a notice that never goes back fails
    // here instead of hanging the test.
    EXPECT_NEAR(w.engine.Clock().now - again, 1.5, 0.02) << "back 1.5 s after the last press";
    EXPECT_EQ(notice.SiblingIndex(), behind);
    EXPECT_EQ(notice.Parent()->Child(behind + 1), title) << "the title in front of it again";
    EXPECT_EQ(w.hud->Balance(), 99);
    EXPECT_EQ(w.testHost.ErrorCount(), 0);
}

struct RestoreCase {
    int32_t stored;
    bool    owned;
    bool    error;
};

class ShopRestore : public ::testing::TestWithParam<ItemCase> {};

// Only a stored 1 counts as owned. A 0 means not bought, while 2 and -1 each log one error, leave
// the item for sale and stay in the store as they are.
TEST_P(ShopRestore, TheStartUpRestoresOnlyAStoredOne) {
    const ItemCase c = GetParam();
    for (const RestoreCase r : {RestoreCase{0, false, false}, RestoreCase{1, true, false},
                                RestoreCase{2, false, true}, RestoreCase{-1, false, true}}) {
        // Each value gets a world of its own, so workers and errors from one case do not count in
        // the next.
        UiWorld fresh;
        StoredSettings::Set(c.key, r.stored);
        fresh.Build();
        fresh.engine.Step();
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(r.stored));
        EXPECT_EQ(fresh.items[c.index].buy->ActiveSelf(), !r.owned);
        EXPECT_EQ(fresh.items[c.index].check->ActiveSelf(), r.owned);
        EXPECT_EQ(Workers(fresh), r.owned && !c.event ? 1 : 0);
        if (r.owned && !c.event) {
            EXPECT_EQ(Worker(fresh)->Position(), c.spawnAt);
        }
        EXPECT_EQ(fresh.testHost.ErrorCount(), r.error ? 1 : 0);
        EXPECT_TRUE(fresh.testHost.events.empty()) << "nothing raised";
        EXPECT_EQ(StoredSettings::Get(c.key, 0), r.stored) << "the stored value is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Nine, ShopItem, ::testing::ValuesIn(kItems));
INSTANTIATE_TEST_SUITE_P(Nine, ShopRestore, ::testing::ValuesIn(kItems));

TEST(UpgradeShop, TheCloseButtonHidesTheShop) {
    UiWorld w;
    w.Play();
    EventManager::OnShowUpgradeView().Raise();
    w.engine.Step();
    Button& close =
        w.Box(*w.screens->UpgradeView, "Close", Vec2(400.0f, -800.0f), Vec2(100.0f)).Add<Button>();
    // The button calls its operation by name on the target, so the target is the canvas.
    close.target    = Ref<SceneObject>(*w.canvas);
    close.operation = "HideUpgradeUI";
    w.TapCentre(close.Object());
    EXPECT_FALSE(w.Visible(w.screens->UpgradeView));
    EXPECT_TRUE(w.Visible(w.screens->JoystickView));
}

// Calling the method directly goes past the button, and the method itself does not ask whether the
// item is owned: 1000 - 2 x 300 = 400, with two workers.
TEST(UpgradeShop, BuyingTwiceThroughAReachableButtonPaysTwice) {
    UiWorld w;
    StoredSettings::Set("BALANCE", 1000);
    w.Play();
    w.shop->BuyAssissant2(300);
    w.shop->BuyAssissant2(300);
    EXPECT_EQ(w.hud->Balance(), 400);
    EXPECT_EQ(Workers(w), 2);
}

TEST(UpgradeShop, AnOwnedItemsButtonCannotBeTapped) {
    UiWorld w;
    StoredSettings::Set("BALANCE", 1000);
    w.Play();
    EventManager::OnShowUpgradeView().Raise();
    w.engine.Step();
    w.TapCentre(*w.items[1].buy);
    // The first purchase switched the button's object off, so this tap does not reach it. The
    // balance stays at 1000 - 200 = 800, where a second purchase would leave 600.
    w.TapCentre(*w.items[1].buy);
    EXPECT_EQ(w.hud->Balance(), 800);
    EXPECT_EQ(Workers(w), 1);
}

} // namespace
} // namespace gym
