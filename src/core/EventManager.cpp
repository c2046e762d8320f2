#include "core/EventManager.h"

namespace gym {

namespace {

// All events in one object: built together, in declaration order, the first time any of them
// is used. Never destroyed, so components deactivated late in the program's exit still find it.
struct Bus {
#define GYM_EVENT_MEMBER(Name, Type) Type Name{#Name};
    GYM_GAME_EVENTS(GYM_EVENT_MEMBER)
#undef GYM_EVENT_MEMBER
};

Bus& TheBus() {
    static Bus& bus = *new Bus;
    return bus;
}

template <class... P>
bool RaiseWith(Event<P...>& event, const EventPayload& payload) {
    if constexpr (sizeof...(P) == 0) {
        if (!std::holds_alternative<std::monostate>(payload)) return false;
        event.Raise();
        return true;
    } else {
        const auto* value = std::get_if<P...>(&payload);
        if (!value) return false;
        event.Raise(*value);
        return true;
    }
}

#define GYM_EVENT_INFO(Name, Type)                                                                      \
    EventInfo{#Name, Type::kPayload, [](const EventPayload& p) { return RaiseWith(TheBus().Name, p); }, \
              [] { return TheBus().Name.ListenerCount(); }},
constexpr EventInfo kEvents[] = {GYM_GAME_EVENTS(GYM_EVENT_INFO)};
#undef GYM_EVENT_INFO

} // namespace

#define GYM_DEFINE_EVENT(Name, Type) \
    Type& EventManager::Name() { return TheBus().Name; }
GYM_GAME_EVENTS(GYM_DEFINE_EVENT)
#undef GYM_DEFINE_EVENT

std::span<const EventInfo> EventManager::All() { return kEvents; }

const EventInfo* EventManager::Find(std::string_view name) {
    for (const EventInfo& info : kEvents) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

} // namespace gym
