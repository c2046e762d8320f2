// EventManager: the game's event bus. A fixed set of named events through which components
// tell each other what happened, without referencing each other. The events are created
// together at first use, in the order below, and live for the whole run; only their listener
// lists change as components activate and deactivate.
//
//     l.On<&InGameViewManager::PayMoneyHandler>(EventManager::OnPayMoney()); // in Listen
//     EventManager::OnPayMoney().Raise(1);
//
// Tools (the headless driver) reach the same events by name through All() and Find().
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/events/Event.h"

namespace gym {

using CollectMoneyEvent  = Event<Vec3>;
using SpawnZoneEvent     = Event<Vec3>;
using HelpEvent          = Event<Vec3>;
using PayMoneyEvent      = Event<int32_t>;
using NewMachineEvent    = Event<SceneObject*>;
using SpawnCustomerEvent = Event<SceneObject*>;
using EnemyDeadEvent     = Event<SceneObject*>; // no event of the bus has this type

// Every event of the bus, in order: X(name, type).
#define GYM_GAME_EVENTS(X)                     \
    X(OnGameStart, Event<>)                    \
    X(OnGameRestart, Event<>)                  \
    X(OnLevelEnd, Event<>)                     \
    X(OnLevelFinish, Event<>)                  \
    X(OnCheeringText, Event<>)                 \
    X(OnLevelSuccess, Event<>)                 \
    X(OnLevelFail, Event<>)                    \
    X(OnHideUpgradeView, Event<>)              \
    X(OnBadCut, Event<>)                       \
    X(OnCollectMoney, CollectMoneyEvent)       \
    X(OnShowUpgradeView, Event<>)              \
    X(OnSpawnNewZone, SpawnZoneEvent)          \
    X(OnPayMoney, PayMoneyEvent)               \
    X(OnUpgradePlayerCapacity, Event<>)        \
    X(OnUpgradePlayerChargeSpeed, Event<>)     \
    X(OnUpgradeAssisstantCapacity, Event<>)    \
    X(OnUpgradeAssisstantChargeSpeed, Event<>) \
    X(OnUpgradeVIPClient, Event<>)             \
    X(OnShowHelp, HelpEvent)                   \
    X(OnShowDrinkZone, Event<>)                \
    X(OnHideDrinkZoneArrow, Event<>)           \
    X(OnShowWaterZone, Event<>)                \
    X(OnHideWaterZoneArrow, Event<>)           \
    X(OnShowUpgradeZone, Event<>)              \
    X(OnHideUpgradeZoneArrow, Event<>)         \
    X(OnShowTreadmillArrow, Event<>)           \
    X(OnHideTreadmillArrow, Event<>)           \
    X(OnShowMoneyArrow, Event<>)               \
    X(OnHideMoneyArrow, Event<>)               \
    X(OnShowPlaceholderZone, Event<>)          \
    X(OnHidePlaceholderArrow, Event<>)         \
    X(OnNewMachine, NewMachineEvent)           \
    X(OnSpawnCustomer, SpawnCustomerEvent)

// One event of the bus, for code that handles events by name.
struct EventInfo {
    std::string_view name;
    PayloadKind      payload = PayloadKind::None;
    // Raises the event with `payload`; false (nothing raised) when its kind is not the
    // event's payload kind.
    bool (*raise)(const EventPayload& payload) = nullptr;
    size_t (*listenerCount)()                  = nullptr;

    bool   Raise(const EventPayload& value) const { return raise(value); }
    size_t ListenerCount() const { return listenerCount(); }
};

class EventManager {
public:
    EventManager() = delete;

#define GYM_DECLARE_EVENT(Name, Type) static Type& Name();
    GYM_GAME_EVENTS(GYM_DECLARE_EVENT)
#undef GYM_DECLARE_EVENT

    // Every event, in bus order.
    static std::span<const EventInfo> All();
    // The event called `name`, or none.
    static const EventInfo* Find(std::string_view name);
};

} // namespace gym
