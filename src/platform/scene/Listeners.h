// Listeners: the (event, operation) pairs a component declares once, in Listen:
//
//     void Foo::Listen(Listeners& l) {
//         l.On<&Foo::LevelSuccess>(EventManager::OnLevelSuccess());
//         l.On<&Foo::PayMoney>(EventManager::OnPayMoney());
//     }
//
// The scene connects the pairs, in the declared order, just before the component's
// OnActivate and disconnects them, in the same order, just before its OnDeactivate, so each
// connection has its disconnection. Connecting adds an ordinary listener entry to the event
// (see Event.h for the order rules).
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "platform/events/Event.h"
#include "platform/scene/Component.h"

namespace gym {

class Listeners {
public:
    enum class Mode : uint8_t { Connect, Disconnect };

    Listeners(Component& receiver, Mode mode) : m_receiver(receiver), m_mode(mode) {}
    Listeners(const Listeners&)            = delete;
    Listeners& operator=(const Listeners&) = delete;

    // `Member` is an operation of the declaring component (or of one of its bases) taking the
    // event's payload.
    template <auto Member, class... P>
    void On(Event<P...>& event) {
        using C = typename detail::ReceiverOf<decltype(Member)>::type;
        static_assert(std::is_base_of_v<Component, C>, "listeners are operations of components");
        C* self = dynamic_cast<C*>(&m_receiver);
        assert(self && "Listen names an operation of another component type");
        if (!self) return;
        if (m_mode == Mode::Connect) {
            event.template Add<Member>(self);
        } else {
            event.template Remove<Member>(self);
        }
    }

    // Connects or disconnects every pair `component` declares.
    static void Apply(Component& component, Mode mode) {
        Listeners listeners(component, mode);
        component.Listen(listeners);
    }

private:
    Component& m_receiver;
    Mode       m_mode;
};

} // namespace gym
