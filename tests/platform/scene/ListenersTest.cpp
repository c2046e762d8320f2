/*
 * Checks when a component's declared listener pairs are connected to their events and in what
 * order they are called. Listener names its pairs in Listen and writes each call into a shared
 * journal, which the tests compare after raising the events. The events are globals that outlive
 * each test, so the fixture clears its scene at the end to leave no listener behind.
 */
#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/engine/Engine.h"

namespace gym {
namespace {

using Journal = std::vector<std::string>;

Event<>        g_ping;
Event<int32_t> g_paid;

// Declares three pairs: two operations on one event, one on another.
class Listener : public ComponentOf<Listener> {
public:
    static constexpr std::string_view kTypeName = "Listener";

    Journal*    journal = nullptr;
    std::string label;

    // The two pairs on g_ping are split by one on g_paid, to show that First still comes before
    // Second on their own event.
    void Listen(Listeners& l) override {
        l.On<&Listener::First>(g_ping);
        l.On<&Listener::Paid>(g_paid);
        l.On<&Listener::Second>(g_ping);
    }
    void OnActivate() override { Note("activate"); }
    void OnDeactivate() override { Note("deactivate"); }

    void First() { Note("first"); }
    void Second() { Note("second"); }
    void Paid(int32_t amount) { Note("paid " + std::to_string(amount)); }

private:
    // Needs the journal to be set already, because OnActivate writes through it.
    void Note(const std::string& what) { journal->push_back(label + ":" + what); }
};

class ListenersTest : public ::testing::Test, public test::EngineFixture {
protected:
    // Fills in the fields before attaching: on an active object in a live scene AddComponent
    // activates at once, and OnActivate would otherwise find no journal.
    Listener& Add(SceneObject& o, std::string label) {
        auto l     = std::make_unique<Listener>();
        l->journal = &journal;
        l->label   = std::move(label);
        return static_cast<Listener&>(o.AddComponent(std::move(l)));
    }
    void RaiseBoth() {
        g_ping.Raise();
        g_paid.Raise(3);
    }
    // Deactivation still writes to the journal, so the scene is emptied here, before the base that
    // holds the journal is destroyed.
    ~ListenersTest() override { scene.Clear(); }
};

TEST_F(ListenersTest, PairsAreConnectedWhileActiveInDeclaredOrder) {
    SceneObject& a = scene.CreateObject("a");
    SceneObject& b = scene.CreateObject("b");
    Add(a, "a");
    Add(b, "b");
    journal.clear();
    RaiseBoth();
    EXPECT_EQ(journal, (Journal{"a:first", "a:second", "b:first", "b:second", "a:paid 3", "b:paid 3"}));

    // Connected before OnActivate, disconnected before OnDeactivate; a second activation
    // connects once, not twice.
    journal.clear();
    a.SetActive(false);
    RaiseBoth();
    a.SetActive(true);
    RaiseBoth();
    // Switching a off and on connects it anew at the end, so b is now called first on both events.
    EXPECT_EQ(journal, (Journal{"a:deactivate", "b:first", "b:second", "b:paid 3", "a:activate", "b:first",
                                "b:second", "a:first", "a:second", "b:paid 3", "a:paid 3"}));
}

TEST_F(ListenersTest, DisablingOrDestroyingDisconnectsEveryPair) {
    SceneObject& a = scene.CreateObject("a");
    SceneObject& b = scene.CreateObject("b");
    Add(a, "a");
    Listener& lb = Add(b, "b");
    // Two listeners with two pairs each on g_ping make 4, and one pair each on g_paid makes 2.
    EXPECT_EQ(g_ping.ListenerCount(), 4u);
    EXPECT_EQ(g_paid.ListenerCount(), 2u);

    lb.SetEnabled(false);
    // One component is disabled and the other destroyed, so the zero counts below need both ways
    // to disconnect.
    scene.Destroy(a);
    EXPECT_EQ(g_ping.ListenerCount(), 0u);
    EXPECT_EQ(g_paid.ListenerCount(), 0u);
    lb.SetEnabled(true);
    EXPECT_EQ(g_ping.ListenerCount(), 2u);
}

TEST_F(ListenersTest, ASceneBeingBuiltConnectsNothingUntilItGoesLive) {
    // Nothing is activated in a scene that is not live, so this Add leaves the journal and the
    // events untouched.
    Scene building("Building");
    Add(building.CreateObject("a"), "a");
    EXPECT_EQ(g_ping.ListenerCount(), 0u);
    building.GoLive();
    EXPECT_EQ(g_ping.ListenerCount(), 2u);
    building.Clear();
    EXPECT_EQ(g_ping.ListenerCount(), 0u);
}

} // namespace
} // namespace gym
