/*
 * Checks the static event table: its order, names and payload kinds, the kind check when an event
 * is raised through its table entry, and the order in which listeners hear a raise. Events are
 * shared by the whole process, so a listener left behind by one test would show up in the next.
 * Hearer therefore adds and removes itself by explicit calls, while BusListener does so as its
 * object is switched on and off. Both write strings to a journal, so that calls, payloads and
 * order are compared in one equality.
 */
#include "core/EventManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/TestComponents.h"

namespace gym {
namespace {

using Journal = std::vector<std::string>;

TEST(EventManagerTest, HoldsTheGameEventsInOrderWithTheirPayloads) {
    struct Expected {
        std::string_view name;
        PayloadKind      payload;
    };
    using K                              = PayloadKind;
    // The order counts: entries are compared by index below, so an event inserted or moved in the
    // manager fails here until this list follows.
    const std::vector<Expected> expected = {
        {"OnGameStart", K::None},
        {"OnGameRestart", K::None},
        {"OnLevelEnd", K::None},
        {"OnLevelFinish", K::None},
        {"OnCheeringText", K::None},
        {"OnLevelSuccess", K::None},
        {"OnLevelFail", K::None},
        {"OnHideUpgradeView", K::None},
        {"OnBadCut", K::None},
        {"OnCollectMoney", K::Position},
        {"OnShowUpgradeView", K::None},
        {"OnSpawnNewZone", K::Position},
        {"OnPayMoney", K::Int},
        {"OnUpgradePlayerCapacity", K::None},
        {"OnUpgradePlayerChargeSpeed", K::None},
        {"OnUpgradeAssisstantCapacity", K::None},
        {"OnUpgradeAssisstantChargeSpeed", K::None},
        {"OnUpgradeVIPClient", K::None},
        {"OnShowHelp", K::Position},
        {"OnShowDrinkZone", K::None},
        {"OnHideDrinkZoneArrow", K::None},
        {"OnShowWaterZone", K::None},
        {"OnHideWaterZoneArrow", K::None},
        {"OnShowUpgradeZone", K::None},
        {"OnHideUpgradeZoneArrow", K::None},
        {"OnShowTreadmillArrow", K::None},
        {"OnHideTreadmillArrow", K::None},
        {"OnShowMoneyArrow", K::None},
        {"OnHideMoneyArrow", K::None},
        {"OnShowPlaceholderZone", K::None},
        {"OnHidePlaceholderArrow", K::None},
        {"OnNewMachine", K::Object},
        {"OnSpawnCustomer", K::Object},
    };

    const auto all = EventManager::All();
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].payload, expected[i].payload);
        // Comparing addresses shows that lookup by name gives the very event in the table and not
        // a copy, so listeners added through one are seen through the other.
        EXPECT_EQ(EventManager::Find(expected[i].name), &all[i]);
        EXPECT_EQ(all[i].ListenerCount(), 0u); // nothing left over from other tests
    }
    EXPECT_EQ(EventManager::Find("OnNothing"), nullptr);
    EXPECT_EQ(EventManager::OnPayMoney().Name(), "OnPayMoney");
    // A fresh object on each call would lose the listeners added earlier.
    EXPECT_EQ(&EventManager::OnPayMoney(), &EventManager::OnPayMoney());
}

// Records every payload it receives from the events it listens on.
class Hearer : public ComponentOf<Hearer> {
public:
    static constexpr std::string_view kTypeName = "Hearer";

    std::vector<std::string> heard;

    void Started() { heard.push_back("start"); }
    // std::to_string writes a float with six decimals, so a y of 2 is recorded as "collect
    // 2.000000".
    void Collected(const Vec3& at) { heard.push_back("collect " + std::to_string(at.y)); }
    void Paid(int32_t amount) { heard.push_back("pay " + std::to_string(amount)); }
    void Spawn(SceneObject* machine) { heard.push_back("spawn " + machine->Name()); }

    // Hands this object's address to events that outlive it, so StopListening has to run before
    // the object is destroyed.
    void ListenToAll() {
        EventManager::OnGameStart().Add<&Hearer::Started>(this);
        EventManager::OnCollectMoney().Add<&Hearer::Collected>(this);
        EventManager::OnPayMoney().Add<&Hearer::Paid>(this);
        EventManager::OnSpawnCustomer().Add<&Hearer::Spawn>(this);
    }
    void StopListening() {
        EventManager::OnGameStart().Remove<&Hearer::Started>(this);
        EventManager::OnCollectMoney().Remove<&Hearer::Collected>(this);
        EventManager::OnPayMoney().Remove<&Hearer::Paid>(this);
        EventManager::OnSpawnCustomer().Remove<&Hearer::Spawn>(this);
    }
};

TEST(EventManagerTest, RaiseByNameChecksThePayloadKind) {
    test::EngineFixture f;
    SceneObject&        machine = f.scene.CreateObject("Treadmill");
    Hearer              hearer;
    hearer.ListenToAll();

    struct Case {
        std::string_view event;
        EventPayload     payload;
        bool             raised;
    };
    const Case cases[] = {
        {"OnGameStart", std::monostate{}, true},
        {"OnGameStart", int32_t{3}, false},
        {"OnCollectMoney", Vec3{0.0f, 2.0f, 0.0f}, true},
        {"OnCollectMoney", std::monostate{}, false},
        {"OnPayMoney", int32_t{5}, true},
        {"OnPayMoney", Vec3{}, false},
        {"OnSpawnCustomer", &machine, true},
        {"OnSpawnCustomer", int32_t{1}, false},
    };
    // Four of the eight cases carry the wrong kind. Raise answers false for those and calls no
    // listener, which is why heard ends with four entries.
    for (const Case& k : cases) {
        EXPECT_EQ(EventManager::Find(k.event)->Raise(k.payload), k.raised) << k.event;
    }
    hearer.StopListening();

    EXPECT_EQ(hearer.heard, (Journal{"start", "collect 2.000000", "pay 5", "spawn Treadmill"}));
    EXPECT_EQ(EventManager::Find("OnPayMoney")->ListenerCount(), 0u);
}

// Listens while active, as every game component does.
class BusListener : public ComponentOf<BusListener> {
public:
    static constexpr std::string_view kTypeName = "BusListener";

    Journal*    journal = nullptr;
    std::string label;

    // Switching the component off takes it out of the listener list, and switching it on again
    // adds it at the end. The order tests below rest on this.
    void OnActivate() override { EventManager::OnGameStart().Add<&BusListener::Started>(this); }
    void OnDeactivate() override { EventManager::OnGameStart().Remove<&BusListener::Started>(this); }
    void Started() { journal->push_back(label); }
};

class EventManagerScene : public ::testing::Test, public test::EngineFixture {
protected:
    // Started writes through journal without a null check, so the pointer is set here, before a
    // test raises the event.
    BusListener& AddListener(Scene& into, const std::string& label) {
        auto& l   = into.CreateObject(label).Add<BusListener>();
        l.journal = &journal;
        l.label   = label;
        return l;
    }
    // The journal is emptied first, so the result holds just the labels heard in this one raise.
    Journal RaiseGameStart() {
        journal.clear();
        EventManager::OnGameStart().Raise();
        return journal;
    }
};

TEST_F(EventManagerScene, ComponentSwitchedOffAndOnMovesToTheEndAndHearsOnce) {
    BusListener& view = AddListener(scene, "view");
    AddListener(scene, "flow");
    AddListener(scene, "runner");
    EXPECT_EQ(RaiseGameStart(), (Journal{"view", "flow", "runner"}));

    view.Object().SetActive(false);
    EXPECT_EQ(RaiseGameStart(), (Journal{"flow", "runner"}));
    view.Object().SetActive(true);
    EXPECT_EQ(RaiseGameStart(), (Journal{"flow", "runner", "view"}));
}

TEST_F(EventManagerScene, AfterTheSceneIsReplacedOnlyTheNewSceneHears) {
    AddListener(scene, "old flow");
    AddListener(scene, "old runner");
    EXPECT_EQ(RaiseGameStart(), (Journal{"old flow", "old runner"}));

    // No test code removes the two old listeners: the count of 1 below shows that replacing the
    // scene took them off the event.
    Scene& next = engine.NewScene("Level2");
    AddListener(next, "new flow");
    EXPECT_EQ(RaiseGameStart(), (Journal{"new flow"}));
    EXPECT_EQ(EventManager::OnGameStart().ListenerCount(), 1u);
}

} // namespace
} // namespace gym
