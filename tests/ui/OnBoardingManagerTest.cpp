/*
 * Checks which guide objects are shown at a level's start and after each guide event. The fixture
 * wires a guide to ten plain objects and records the position carried by every OnShowHelp. Tests
 * store flags first, run one Step for start-up, and only then raise events. The last test repeats
 * the start-up check with the real level scenes, where the guide's references come from the
 * assets.
 */
#include "ui/OnBoardingManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/engine/Engine.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace gym {
namespace {

// The guide with its ten objects, every one active in the scene, each at a place of its own.
class OnBoardingTest : public ::testing::Test {
protected:
    // Installs the store and the observer before the guide exists, so that nothing the guide reads
    // or raises can miss them.
    OnBoardingTest() {
        StoredSettings::Use(&store);
        // std::get throws if the payload holds another type, so an OnShowHelp without a position
        // cannot be recorded unnoticed.
        EventObserver::Set([this](std::string_view name, const EventPayload& payload) {
            if (name == "OnShowHelp") helpViews.push_back(std::get<Vec3>(payload));
        });
        guide                      = &scene.CreateObject("OnBoardingManager").Add<OnBoardingManager>();
        // Runs parallel to the names below: entry i of one belongs to entry i of the other.
        // Changing the order in just one of them would wire a field to the wrong object.
        Ref<SceneObject>* fields[] = {
            &guide->drinkzone,       &guide->drinkzonearrow,     &guide->waterzone,
            &guide->waterzonearrow,  &guide->treadmillzonearrow, &guide->moneyarrow,
            &guide->upgradezone,     &guide->upgradezonearrow,   &guide->treadmillplaceholder,
            &guide->placeholderarrow};
        const char* names[] = {
            "drinkzone",  "drinkzonearrow", "waterzone",        "waterzonearrow",       "treadmillzonearrow",
            "moneyarrow", "upgradezone",    "upgradezonearrow", "treadmillplaceholder", "placeholderarrow"};
        for (int i = 0; i < 10; ++i) {
            SceneObject& o = scene.CreateObject(names[i]);
            // Object i stands at (i, 1.5 + i, -i), so waterzone, number 2, is at (2, 3.5, -2). No
            // two places share a floor point, so a recorded position tells which object was meant,
            // and the raised height shows whether it was brought down to the floor.
            o.SetPosition(Vec3(static_cast<float>(i), 1.5f + static_cast<float>(i), -static_cast<float>(i)));
            *fields[i] = o;
        }
    }
    // The observer captures this and writes to helpViews, so it is cleared before the members go.
    // The settings likewise let go of the store while it still exists.
    ~OnBoardingTest() override {
        EventObserver::Clear();
        StoredSettings::Use(nullptr);
    }

    // Reads the object's own flag. The name must be one of the ten, since the lookup's result is
    // used without a check.
    bool Active(const char* name) const { return scene.FindRoot(name)->ActiveSelf(); }
    // The point directly below the object: x and z are kept and the height becomes 0, so waterzone
    // gives (2, 0, -2).
    Vec3 Floor(const char* name) const {
        const Vec3 at = scene.FindRoot(name)->Position();
        return Vec3(at.x, 0.0f, at.z);
    }

    MemorySettingsStore store;
    // Declared after the store, so it is destroyed before it, and ahead of the scene reference,
    // whose initialiser calls it.
    Engine              engine;
    Scene&              scene = engine.NewScene("Level");
    OnBoardingManager*  guide = nullptr;
    std::vector<Vec3>   helpViews;
};

// The level start: places hide while their flag reads 0, arrows only once theirs reads 1;
// the treadmill and money arrows hide at every start.
struct StartCase {
    const char*              name;
    std::vector<StoredKey>   flagsSet; // stored as 1; the others read 0
    std::vector<const char*> shown;    // the others are hidden
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class LevelStart : public OnBoardingTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LevelStart, HidesWhatTheFlagsSay) {
    const StartCase& c = GetParam();
    // Flags must be in the store before the Step below, because the guide reads them in its
    // start-up.
    for (const StoredKey& flag : c.flagsSet) Store(flag, 1);
    engine.Step();
    for (const char* name :
         {"drinkzone", "drinkzonearrow", "waterzone", "waterzonearrow", "treadmillzonearrow", "moneyarrow",
          "upgradezone", "upgradezonearrow", "treadmillplaceholder", "placeholderarrow"}) {
        // Compares as string_view, because comparing two const char pointers would compare
        // addresses and not the text.
        const bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* s) {
                                  return std::string_view(s) == name;
                              }) != c.shown.end();
        EXPECT_EQ(Active(name), expected) << name;
    }
    // Start-up only shows and hides; a zone revealed in an earlier session does not send the
    // camera there again.
    EXPECT_TRUE(helpViews.empty());
}

// With no flag set, the four places are hidden while their four arrows stay active; with all set
// it is the reverse. The treadmill and money arrows appear in no list, whatever their flags say.
// The lambda at the end turns each name into part of a test name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, LevelStart,
    ::testing::Values(
        StartCase{"fresh_install",
                  {},
                  {"drinkzonearrow", "waterzonearrow", "upgradezonearrow", "placeholderarrow"}},
        StartCase{"every_flag_set",
                  {keys::IS_DRINK_HELP_SHOWN, keys::IS_DRINK_ARROW_HELP_SHOWN, keys::IS_WATER_HELP_SHOWN,
                   keys::IS_WATER_ARROW_HELP_SHOWN, keys::IS_TREADMILL_ARROW_HELP_SHOWN,
                   keys::IS_MONEY_HELP_SHOWN, keys::IS_PLACEHOLDER_HELP_SHOWN,
                   keys::IS_PLACEHOLDER_ARROW_HELP_SHOWN, keys::IS_UPGRADE_HELP_SHOWN,
                   keys::IS_UPGRADE_ARROW_HELP_SHOWN},
                  {"drinkzone", "waterzone", "upgradezone", "treadmillplaceholder"}},
        // Revealed, then the game closed before the runner went in: the zone shows, its arrow too.
        StartCase{"drink_zone_revealed_not_entered",
                  {keys::IS_DRINK_HELP_SHOWN},
                  {"drinkzone", "drinkzonearrow", "waterzonearrow", "upgradezonearrow", "placeholderarrow"}},
        // The treadmill and money arrows have been shown before: still hidden at the start.
        StartCase{"arrows_shown_before",
                  {keys::IS_TREADMILL_ARROW_HELP_SHOWN, keys::IS_MONEY_HELP_SHOWN},
                  {"drinkzonearrow", "waterzonearrow", "upgradezonearrow", "placeholderarrow"}}),
    [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

// Each event shows or hides its objects; a reveal sends the camera to the floor below the place.
struct StepCase {
    const char*              event;
    std::vector<const char*> shows;
    const char*              hides;  // or none
    const char*              helpAt; // or none
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.event; }

class GuideStep : public OnBoardingTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(GuideStep, ShowsOrHidesItsObjects) {
    const StepCase& c = GetParam();
    // Start-up has to be over before the objects are put in place below, or it would overwrite
    // their states.
    engine.Step();
    // Each object is first put into the opposite of the expected state, so a handler that did
    // nothing would fail the test.
    for (const char* name : c.shows) scene.FindRoot(name)->SetActive(false);
    if (c.hides) scene.FindRoot(c.hides)->SetActive(true);
    // The event is looked up by its name, which lets one test body serve every row of the table.
    ASSERT_TRUE(EventManager::Find(c.event)->Raise(EventPayload{}));
    for (const char* name : c.shows) EXPECT_TRUE(Active(name)) << name;
    if (c.hides) {
        EXPECT_FALSE(Active(c.hides)) << c.hides;
    }
    if (c.helpAt) {
        // An ASSERT, because the next line reads element 0. The exact count also catches a reveal
        // that calls the camera twice.
        ASSERT_EQ(helpViews.size(), 1u);
        EXPECT_EQ(helpViews[0], Floor(c.helpAt));
    } else {
        EXPECT_TRUE(helpViews.empty());
    }
}

// Each reveal names one object for the camera: the place, or the arrow itself for treadmill and
// money, which have no place object here. OnShowTreadmillArrow, for instance, concerns object 4
// and must send (4, 0, -4). The hiding events name none and must not move the camera.
INSTANTIATE_TEST_SUITE_P(
    Events, GuideStep,
    ::testing::Values(StepCase{"OnShowDrinkZone", {"drinkzone", "drinkzonearrow"}, nullptr, "drinkzone"},
                      StepCase{"OnHideDrinkZoneArrow", {}, "drinkzonearrow", nullptr},
                      StepCase{"OnShowWaterZone", {"waterzone", "waterzonearrow"}, nullptr, "waterzone"},
                      StepCase{"OnHideWaterZoneArrow", {}, "waterzonearrow", nullptr},
                      StepCase{"OnShowTreadmillArrow", {"treadmillzonearrow"}, nullptr, "treadmillzonearrow"},
                      StepCase{"OnHideTreadmillArrow", {}, "treadmillzonearrow", nullptr},
                      StepCase{"OnShowMoneyArrow", {"moneyarrow"}, nullptr, "moneyarrow"},
                      StepCase{"OnHideMoneyArrow", {}, "moneyarrow", nullptr},
                      StepCase{
                          "OnShowUpgradeZone", {"upgradezone", "upgradezonearrow"}, nullptr, "upgradezone"},
                      StepCase{"OnHideUpgradeZoneArrow", {}, "upgradezonearrow", nullptr},
                      StepCase{"OnShowPlaceholderZone",
                               {"treadmillplaceholder", "placeholderarrow"},
                               nullptr,
                               "treadmillplaceholder"},
                      StepCase{"OnHidePlaceholderArrow", {}, "placeholderarrow", nullptr}),
    [](const ::testing::TestParamInfo<StepCase>& p) { return std::string(p.param.event); });

TEST_F(OnBoardingTest, AnInactiveGuideListensToNothing) {
    // With no flags stored, start-up hides both zones, so finding them still hidden at the end
    // shows that neither event was handled.
    engine.Step();
    guide->Object().SetActive(false);
    EventManager::OnShowDrinkZone().Raise();
    EventManager::OnShowUpgradeZone().Raise();
    EXPECT_FALSE(Active("drinkzone"));
    EXPECT_FALSE(Active("upgradezone"));
    EXPECT_TRUE(helpViews.empty());
}

// Every level hands the guide both supply zones: a player who has revealed only the water zone
// finds the drink zone hidden in every level alike, not shown in one and hidden in the next.
TEST(GuideInEveryLevel, HidesTheSupplyZoneStillToBeRevealedInEveryLevel) {
    MemorySettingsStore store;
    // Written straight into the store under the key's name, since no host is using the store yet.
    // Every level then starts from the same progress.
    store.Set(keys::IS_WATER_HELP_SHOWN.name, 1);
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("Level" + std::to_string(level));
        // A new host for each level, so no scene or component of one level can influence the next;
        // only the store is shared.
        GameHost host;
        host.Parts().settings.Use(&store);
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
        ASSERT_TRUE(host.GetEngine().LoadSceneNow("Level" + std::to_string(level)));
        host.GetEngine().Step();
        const OnBoardingManager* guide = FindComponent<OnBoardingManager>();
        ASSERT_NE(guide, nullptr);
        // Both references must be set in the level's assets. Checking them first ends the test
        // with a clear failure instead of following a null reference below.
        ASSERT_NE(guide->drinkzone.Get(), nullptr);
        ASSERT_NE(guide->waterzone.Get(), nullptr);
        EXPECT_FALSE(guide->drinkzone->ActiveSelf());
        EXPECT_TRUE(guide->waterzone->ActiveSelf());
    }
}

} // namespace
} // namespace gym
