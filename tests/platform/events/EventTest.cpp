/*
 * Pins down how Event behaves when its list of listeners changes, above all while a raise is
 * running. Listeners write each call into a shared journal, and the tests compare the whole
 * journal, so order, repeats and omissions all show. Callbacks hung on onPing add, remove or raise
 * again from inside a raise. The last test covers EventObserver, which sees named events before
 * their listeners do.
 */
#include "platform/events/Event.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/Component.h"

namespace gym {
namespace {

using Journal = std::vector<std::string>;

// Writes "<label>:<operation>" for every call; `onPing` runs extra work inside a raise.
class Listener : public ComponentOf<Listener> {
public:
    static constexpr std::string_view kTypeName = "Listener";

    // Keeps the journal's address, so the journal has to outlive the listener.
    Listener(Journal& journal, std::string label) : m_journal(&journal), m_label(std::move(label)) {}

    std::function<void()> onPing;

    // The note is written before onPing runs, so in a nested raise the outer call comes first in
    // the journal.
    void Ping() {
        Note("ping");
        if (onPing) onPing();
    }
    void Pong() { Note("pong"); }
    void Amount(int32_t value) { Note(std::to_string(value)); }

private:
    void Note(const std::string& what) { m_journal->push_back(m_label + ":" + what); }

    Journal*    m_journal;
    std::string m_label;
};

class EventTest : public ::testing::Test {
protected:
    // Clears the journal first, so the result holds the calls of this one raise; it is a copy that
    // later raises do not touch.
    Journal Raised() {
        journal.clear();
        event.Raise();
        return journal;
    }

    // Declared before the listeners, which take its address, and so destroyed after them.
    Journal  journal;
    Listener a{journal, "a"};
    Listener b{journal, "b"};
    Listener c{journal, "c"};
    Event<>  event;
};

TEST_F(EventTest, RaiseCallsListenersInOrderOfRegistrationWithThePayload) {
    Event<int32_t> paid;
    // Added as b, a, c so that order of registration cannot be mistaken for order of creation or
    // label.
    paid.Add<&Listener::Amount>(&b);
    paid.Add<&Listener::Amount>(&a);
    paid.Add<&Listener::Amount>(&c);
    paid.Raise(7);
    EXPECT_EQ(journal, (Journal{"b:7", "a:7", "c:7"}));

    Event<int32_t> silent;
    silent.Raise(1); // no listeners: nothing happens
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(EventTest, RemoveTakesAwayOnlyTheSamePair) {
    using Remove = void (*)(Event<>&, Listener & a, Listener & b, Listener & c);
    struct Case {
        const char* what;
        Remove      remove;
        Journal     expected;
    };
    // A pair is one object with one method: removing a.Ping leaves a.Pong and b.Ping in place.
    // Removing a pair that was never added changes nothing.
    const Case cases[] = {
        {"a.Ping",
         [](Event<>& e, Listener& a, Listener&, Listener&) { e.Remove<&Listener::Ping>(&a); },
         {"a:pong", "b:ping"}},
        {"a.Pong",
         [](Event<>& e, Listener& a, Listener&, Listener&) { e.Remove<&Listener::Pong>(&a); },
         {"a:ping", "b:ping"}},
        {"b.Ping",
         [](Event<>& e, Listener&, Listener& b, Listener&) { e.Remove<&Listener::Ping>(&b); },
         {"a:ping", "a:pong"}},
        {"b.Pong, never added",
         [](Event<>& e, Listener&, Listener& b, Listener&) { e.Remove<&Listener::Pong>(&b); },
         {"a:ping", "a:pong", "b:ping"}},
        {"c.Ping, never added",
         [](Event<>& e, Listener&, Listener&, Listener& c) { e.Remove<&Listener::Ping>(&c); },
         {"a:ping", "a:pong", "b:ping"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new event for each case, so one removal cannot affect the next.
        Event<> fresh;
        fresh.Add<&Listener::Ping>(&a);
        fresh.Add<&Listener::Pong>(&a);
        fresh.Add<&Listener::Ping>(&b);
        k.remove(fresh, a, b, c);
        journal.clear();
        fresh.Raise();
        EXPECT_EQ(journal, k.expected);
    }
}

TEST_F(EventTest, SamePairAddedTwiceRunsTwiceAndIsRemovedOneAtATime) {
    event.Add<&Listener::Ping>(&a);
    event.Add<&Listener::Ping>(&b);
    event.Add<&Listener::Ping>(&a);
    EXPECT_EQ(Raised(), (Journal{"a:ping", "b:ping", "a:ping"}));

    // The earliest match goes: a, b, a becomes b, a and not a, b.
    event.Remove<&Listener::Ping>(&a);
    EXPECT_EQ(Raised(), (Journal{"b:ping", "a:ping"}));
    event.Remove<&Listener::Ping>(&a);
    EXPECT_EQ(Raised(), (Journal{"b:ping"}));
}

TEST_F(EventTest, ListenerRemovingItselfRunsOnceAndTheOthersStillRun) {
    a.onPing = [this] { event.Remove<&Listener::Ping>(&a); };
    event.Add<&Listener::Ping>(&a);
    event.Add<&Listener::Ping>(&b);
    // b must still run although a left the list during the raise, ahead of it.
    EXPECT_EQ(Raised(), (Journal{"a:ping", "b:ping"}));
    EXPECT_EQ(Raised(), (Journal{"b:ping"}));
    EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST_F(EventTest, ListenerRemovingAnotherDuringARaise) {
    // b removes a (already run) and c (not yet run): nobody is skipped or called twice.
    b.onPing = [this] {
        // With a, b, c, d and the raise at index 1, a list that closed up at once would become b,
        // d; the next index, 2, would be past the end and d would be missed.
        event.Remove<&Listener::Ping>(&a);
        event.Remove<&Listener::Ping>(&c);
    };
    Listener d{journal, "d"};
    event.Add<&Listener::Ping>(&a);
    event.Add<&Listener::Ping>(&b);
    event.Add<&Listener::Ping>(&c);
    event.Add<&Listener::Ping>(&d);
    EXPECT_EQ(Raised(), (Journal{"a:ping", "b:ping", "d:ping"}));
    EXPECT_EQ(Raised(), (Journal{"b:ping", "d:ping"}));
}

TEST_F(EventTest, ListenerAddedDuringARaiseWaitsForTheNextRaise) {
    a.onPing = [this] {
        // Happens in the first raise only, since onPing is cleared right after; otherwise c would
        // be added once more by each raise.
        event.Add<&Listener::Ping>(&c);
        a.onPing = nullptr;
    };
    event.Add<&Listener::Ping>(&a);
    event.Add<&Listener::Ping>(&b);
    EXPECT_EQ(Raised(), (Journal{"a:ping", "b:ping"}));
    EXPECT_EQ(Raised(), (Journal{"a:ping", "b:ping", "c:ping"}));
}

TEST_F(EventTest, RaiseInsideARaiseKeepsTheListConsistent) {
    // a raises the event again once; inside that inner raise b removes itself.
    bool again = true;
    a.onPing   = [&] {
        // exchange clears the flag before the inner raise starts. Clearing it afterwards would let
        // a raise again without end.
        if (std::exchange(again, false)) event.Raise();
    };
    b.onPing = [this] { event.Remove<&Listener::Ping>(&b); };
    event.Add<&Listener::Ping>(&a);
    event.Add<&Listener::Ping>(&b);
    // The outer raise calls a, whose inner raise calls a and then b. b removes itself there, so
    // the outer raise finds it gone when it resumes and does not call it a second time.
    EXPECT_EQ(Raised(), (Journal{"a:ping", "a:ping", "b:ping"}));
    EXPECT_EQ(Raised(), (Journal{"a:ping"}));
    EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST_F(EventTest, DestroyedListenerThatForgotToRemoveItselfIsSkipped) {
    auto gone = std::make_unique<Listener>(journal, "gone");
    event.Add<&Listener::Ping>(gone.get());
    event.Add<&Listener::Ping>(&a);
    // The listener dies while still registered; the raise below must not call through its old
    // address.
    gone.reset();
    // A new listener may take the same memory; it was never added and must not be called.
    auto fresh = std::make_unique<Listener>(journal, "fresh");
    EXPECT_EQ(Raised(), (Journal{"a:ping"}));
    // Read after a raise: the dead entry no longer counts, and a is the one left.
    EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(EventObserverTest, SeesEveryRaiseOfNamedEventsBeforeTheirListeners) {
    Journal  journal;
    Listener a{journal, "a"};
    // The observer is shared by all events and holds the local journal by reference, so it has to
    // be cleared before this test returns.
    EventObserver::Set([&](std::string_view name, const EventPayload& payload) {
        std::string line(name);
        // get_if gives null when the payload holds another type, so a payload of neither kind is
        // noted by name alone.
        if (const auto* at = std::get_if<Vec3>(&payload)) {
            line += " " + std::to_string(static_cast<int>(at->x)) + "," +
                    std::to_string(static_cast<int>(at->y)) + "," + std::to_string(static_cast<int>(at->z));
        } else if (const auto* value = std::get_if<int32_t>(&payload)) {
            line += " " + std::to_string(*value);
        }
        journal.push_back(line);
    });

    Event<Vec3>    collected("OnCollect");
    Event<int32_t> paid("OnPaid");
    // Without a name the event is not shown to the observer; its raise leaves just "a:6".
    Event<int32_t> unnamed;
    paid.Add<&Listener::Amount>(&a);
    unnamed.Add<&Listener::Amount>(&a);

    collected.Raise(Vec3{1.0f, 2.0f, 3.0f}); // no listeners: still seen
    paid.Raise(5);
    unnamed.Raise(6);
    EventObserver::Clear();
    // With the observer cleared the listener still runs, so "a:8" has no "OnPaid 8" before it.
    paid.Raise(8);

    EXPECT_EQ(journal, (Journal{"OnCollect 1,2,3", "OnPaid 5", "a:5", "a:6", "a:8"}));
}

} // namespace
} // namespace gym
