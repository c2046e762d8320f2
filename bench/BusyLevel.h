// BusyLevel: Level1 grown into a busy gym, shared by the frame benchmarks.
//
// The shop's nine purchases are bought through their stored keys before the level loads, so
// the shop's start-up creates the cashier and three assistants from the real templates, and the
// runner, the assistants and the spawner read their upgrades (VIP customers pay twice as many
// piles). Eight more machines stand beside the starting treadmill, nine in all, each with its
// customer; the navigation mesh is rebuilt around them. The first machine spot and the upgrade
// zone are taken away (everything is bought), so the runner's walk never pays into a spot nor
// opens the shop. The first tap starts the game, so the HUD flies a coin to its counter for
// every pile that the runner or the cashier collects.
//
// The assistants serve the customers; KeepBusy, every half second, serves only a customer that
// has been waiting longer than the staff would let it, so that every machine keeps cycling
// (walk in, drink, work out, dance, pay, walk out) while the runner walks a slow figure
// between the supply zones.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/time/Time.h"

namespace gym::bench {

// Machines in the busy level (the starting treadmill and the eight added ones).
constexpr size_t kBusyMachines = 9;

// Loads Level1 grown as above; false with the reason. Stored settings must be in use.
inline bool LoadBusyLevel(GameHost& host, std::string& error) {
    for (const StoredKey& key :
         {keys::CASHIER, keys::ASSISSANT1, keys::ASSISSANT2, keys::ASSISSANT3, keys::YOURCAPACITY,
          keys::CHARGESPEED, keys::ASSISSTANTCAPACITY, keys::ASSISSTANTCHARGESPEED, keys::VIPCLIENT})
        Store(key, 1);
    // A returning player: the guide shows the supply zones from the start.
    for (const StoredKey& key :
         {keys::IS_DRINK_HELP_SHOWN, keys::IS_DRINK_ARROW_HELP_SHOWN, keys::IS_WATER_HELP_SHOWN,
          keys::IS_WATER_ARROW_HELP_SHOWN, keys::IS_TREADMILL_ARROW_HELP_SHOWN, keys::IS_MONEY_HELP_SHOWN})
        Store(key, 1);

    if (!host.LoadAssets(GameHost::SourceAssets(), error)) return false;
    Engine& engine = host.GetEngine();
    if (!engine.LoadSceneNow("Level1")) {
        error = engine.LastLoadError();
        return false;
    }
    Scene& scene = *engine.CurrentScene();
    for (const char* gone : {"FirstMachineSpot", "UpgradeZone"}) {
        SceneObject* object = scene.FindRoot(gone);
        if (!object) {
            error = std::string("Level1 has no ") + gone;
            return false;
        }
        Destroy(*object);
    }

    struct Placed {
        const char* machine;
        float       x, z;
    };
    // Four behind the treadmill, one on either side of it, two near the doorway. Only machine
    // kinds whose own position the cashier can reach within its arrival distance.
    const Placed extra[] = {{"KettlebellMachine", -5.5f, -2.5f}, {"BackflipMachine", -2.0f, -2.8f},
                            {"BarbellMachine", 2.0f, -2.8f},     {"KettlebellMachine", 5.5f, -2.5f},
                            {"BackflipMachine", -4.8f, 0.0f},    {"BarbellMachine", 4.8f, 0.0f},
                            {"Treadmill", -5.5f, 7.5f},          {"Treadmill", 5.5f, 7.5f}};
    for (const Placed& p : extra) {
        const Template* t = engine.Templates().Find(p.machine);
        if (!t) {
            error = std::string("no template ") + p.machine;
            return false;
        }
        Instantiate(*t, Vec3(p.x, 0.0f, p.z), IdentityRotation());
    }
    // Their bodies are obstacles from now on, as after a purchase.
    NavMeshBuilder* builder = FindComponent<NavMeshBuilder>();
    if (!builder || !builder->Rebuild()) {
        error = "the navigation mesh of the busy level did not build";
        return false;
    }
    return true; // the spawner's start-up, in the first frame, sends a customer to every machine
}

// Serves a customer that has waited at its machine for longer than `patience` seconds, as a
// fourth assistant would; the real staff serve the others. Returns the customers it served.
inline int KeepBusy(double patience) {
    static std::vector<MachineController*> machines;
    static std::vector<double>             waitingSince;
    machines.clear();
    FindAllComponents(machines);
    waitingSince.resize(machines.size(), -1.0);
    const double now    = Time::Now();
    int          served = 0;
    for (size_t i = 0; i < machines.size(); ++i) {
        SceneObject* customer = machines[i]->currentcustomer.Get();
        auto*        c        = customer ? customer->Get<CustomerController>() : nullptr;
        if (!c || !c->IsInPlace() || c->HasDrinked()) {
            waitingSince[i] = -1.0;
            continue;
        }
        if (waitingSince[i] < 0.0) waitingSince[i] = now;
        if (now - waitingSince[i] < patience) continue;
        while (c->nbrdrinks > 0) c->RemoveDrink();
        c->SetHasDrinked();
        waitingSince[i] = -1.0;
        ++served;
    }
    return served;
}

// The runner walks a slow figure between the zones; call before frame `f` (from 0). The tap
// before frame 1 starts the game, as a player's first tap on the main menu does. Returns the
// customers that KeepBusy served.
inline int Walk(int f) {
    if (f == 1) Input::ScriptTap();
    const float t = static_cast<float>(f) / 60.0f;
    Input::ScriptJoystick(std::sin(t * 0.7f), std::cos(t * 0.45f) * 0.6f);
    return f % 30 == 0 ? KeepBusy(20.0) : 0;
}

} // namespace gym::bench
