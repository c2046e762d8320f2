/*
 * Holds the one program-wide callback that named events report their raises to, and keeps a flag
 * beside it so a raise can tell cheaply whether to build a payload.
 */
#include "platform/events/Event.h"

#include <utility>

namespace gym {

namespace {

EventObserver::Callback& ObserverCallback() {
    static EventObserver::Callback callback;
    return callback;
}

} // namespace

std::string_view PayloadKindName(PayloadKind kind) {
    switch (kind) {
    case PayloadKind::None: return "none";
    case PayloadKind::Position: return "position";
    case PayloadKind::Int: return "int";
    case PayloadKind::Object: return "object";
    }
    return "none";
}

void EventObserver::Set(Callback callback) {
    ObserverCallback() = std::move(callback);
    // Read from the stored callback because the argument has been moved from; an empty callback
    // gives false.
    s_set              = static_cast<bool>(ObserverCallback());
}

void EventObserver::Notify(std::string_view name, const EventPayload& payload) {
    // A copy: the observer may replace itself while it runs.
    const Callback callback = ObserverCallback();
    if (callback) callback(name, payload);
}

} // namespace gym
