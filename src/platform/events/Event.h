// Event: a synchronous notification with no payload (`Event<>`) or one payload (`Event<P>`,
// P one of Vec3, int32_t, SceneObject*). Listeners are (receiver, member operation) pairs:
//
//     OnGameStart.Add<&GameManager::StartGame>(this);
//     OnGameStart.Remove<&GameManager::StartGame>(this);
//     OnGameStart.Raise();
//
// Components do not call Add and Remove themselves: they declare their pairs in Listen and
// the scene connects them while the component is active (Listeners.h).
//
// An entry is the receiver's weak handle plus one small function per member operation, so a
// raise allocates nothing and two entries are the same listener exactly when both the receiver
// and the operation match. Rules:
//  - Raise calls the listeners in the order they were added, synchronously, each with the same
//    payload; with no listeners it does nothing.
//  - A listener added during a raise is not called by that raise (only by the next ones). A
//    listener removed during a raise is not called by it if it has not run yet. Removed entries
//    are left as gaps while any raise of the event runs and swept once the outermost returns.
//  - Adding the same pair twice makes two entries (called twice); Remove takes them away one
//    at a time, earliest first. Removing a pair that is not there changes nothing.
//  - Receivers must remove their entries before they are destroyed (for components the
//    scene does it on deactivation). An entry whose receiver has been destroyed anyway is skipped and
//    dropped.
//  - Named events also report every raise to the event observer (the headless driver prints
//    them), before their listeners run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/math/Math.h"
#include "platform/util/Handle.h"

namespace gym {

class SceneObject;

// The payload kinds, in the order of the alternatives of EventPayload.
enum class PayloadKind { None, Position, Int, Object };

// A payload of any kind, for code that handles events by name (observer, driver).
using EventPayload = std::variant<std::monostate, Vec3, int32_t, SceneObject*>;

std::string_view PayloadKindName(PayloadKind kind);

// Sees every raise of every named event; one at a time, set or cleared by the program.
class EventObserver {
public:
    using Callback = std::function<void(std::string_view name, const EventPayload& payload)>;

    static void Set(Callback callback);
    static void Clear() { Set(nullptr); }
    static bool IsSet() { return s_set; }
    static void Notify(std::string_view name, const EventPayload& payload);

private:
    static inline bool s_set = false;
};

namespace detail {

template <class... P>
struct PayloadOf {
    static_assert(sizeof...(P) == 0, "an event carries at most one payload");
    static constexpr PayloadKind kind = PayloadKind::None;
};
template <>
struct PayloadOf<Vec3> {
    static constexpr PayloadKind kind = PayloadKind::Position;
};
template <>
struct PayloadOf<int32_t> {
    static constexpr PayloadKind kind = PayloadKind::Int;
};
template <>
struct PayloadOf<SceneObject*> {
    static constexpr PayloadKind kind = PayloadKind::Object;
};

// The class a member operation belongs to.
template <class M>
struct ReceiverOf;
template <class C, class R, class... A>
struct ReceiverOf<R (C::*)(A...)> {
    using type = C;
};
template <class C, class R, class... A>
struct ReceiverOf<R (C::*)(A...) noexcept> {
    using type = C;
};

} // namespace detail

template <class... P>
class Event {
public:
    static constexpr PayloadKind kPayload = detail::PayloadOf<P...>::kind;

    // `name` (a literal: it is kept, not copied) makes the event visible to the observer.
    explicit Event(std::string_view name = {}) : m_name(name) {}
    Event(const Event&)            = delete;
    Event& operator=(const Event&) = delete;

    std::string_view Name() const { return m_name; }

    template <auto Member>
    void Add(typename detail::ReceiverOf<decltype(Member)>::type* receiver) {
        if (!receiver) return;
        m_entries.push_back({Handle(receiver), &Call<Member>});
    }

    template <auto Member>
    void Remove(typename detail::ReceiverOf<decltype(Member)>::type* receiver) {
        if (!receiver) return;
        RemoveEntry(Handle(receiver), &Call<Member>);
    }

    void Raise(const P&... payload) {
        if (EventObserver::IsSet() && !m_name.empty()) {
            EventObserver::Notify(m_name, EventPayload(payload...));
        }
        if (m_entries.empty()) return;
        const RaiseScope scope(*this);
        const size_t     count = m_entries.size(); // entries added from here on wait
        for (size_t i = 0; i < count; ++i) {
            const Entry entry = m_entries[i]; // a copy: listeners may grow the list
            if (!entry.call) continue;
            Tracked* receiver = HandleTable::ResolveIssued(entry.receiver); // taken at Add
            if (!receiver) {
                Drop(i);
                continue;
            }
            entry.call(receiver, payload...);
        }
    }

    size_t ListenerCount() const { return m_entries.size() - m_gaps; }

private:
    using Thunk = void (*)(Tracked*, const P&...);

    struct Entry {
        HandleId receiver;
        Thunk    call; ///< none: removed during a raise, swept afterwards
    };

    // Keeps the depth count right on every way out of a raise.
    class RaiseScope {
    public:
        explicit RaiseScope(Event& event) : m_event(event) { ++m_event.m_depth; }
        ~RaiseScope() {
            if (--m_event.m_depth == 0 && m_event.m_gaps > 0) m_event.Sweep();
        }
        RaiseScope(const RaiseScope&)            = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;

    private:
        Event& m_event;
    };

    template <class C>
    static HandleId Handle(C* receiver) {
        static_assert(std::is_base_of_v<Tracked, C>, "listeners are components");
        return static_cast<const Tracked*>(receiver)->Handle();
    }

    template <auto Member>
    static void Call(Tracked* receiver, const P&... payload) {
        using C = typename detail::ReceiverOf<decltype(Member)>::type;
        static_assert(std::is_invocable_v<decltype(Member), C*, const P&...>,
                      "the operation must take the event's payload");
        (static_cast<C*>(receiver)->*Member)(payload...);
    }

    void RemoveEntry(HandleId receiver, Thunk call) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            if (e.call == call && e.receiver == receiver) {
                Drop(i);
                return;
            }
        }
    }

    void Drop(size_t index) {
        if (m_depth > 0) {
            m_entries[index].call = nullptr;
            ++m_gaps;
        } else {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    void Sweep() {
        std::erase_if(m_entries, [](const Entry& e) { return e.call == nullptr; });
        m_gaps = 0;
    }

    std::string_view   m_name;
    std::vector<Entry> m_entries;
    size_t             m_gaps  = 0; // removed entries not yet swept
    int                m_depth = 0; // raises of this event under way
};

} // namespace gym
