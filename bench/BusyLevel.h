// BusyLevel: Level1 grown to six busy machines, shared by the frame benchmarks. Five more
// machines stand beside the starting treadmill; KeepBusy serves every waiting customer and
// collects every payout at once, so the machines keep cycling (walk in, drink, work out, dance,
// pay, walk out) while the runner walks between the supply zones (Walk).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "app/GameHost.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/input/Input.h"
#include "platform/sequence/Sequence.h"

namespace gym::bench {

// Loads Level1 and adds the five machines; false with the reason.
inline bool LoadBusyLevel(GameHost& host, std::string& error) {
    if (!host.LoadAssets(GameHost::SourceAssets(), error)) return false;
    Engine& engine = host.GetEngine();
    if (!engine.LoadSceneNow("Level1")) {
        error = engine.LastLoadError();
        return false;
    }
    const char* const extra[] = {"KettlebellMachine", "DumbellMachine", "BackflipMachine", "BarbellMachine",
                                 "BoxingMachine"};
    const float       xs[]    = {-5.5f, -2.75f, 2.75f, 5.5f, 0.0f};
    const float       zs[]    = {-2.0f, -2.0f, -2.0f, -2.0f, -3.0f};
    for (int i = 0; i < 5; ++i) {
        const Template* t = engine.Templates().Find(extra[i]);
        if (!t) {
            error = std::string("no template ") + extra[i];
            return false;
        }
        SceneObject& machine = Instantiate(*t, Vec3(xs[i], 0.0f, zs[i]), IdentityRotation());
        EventManager::OnSpawnCustomer().Raise(&machine);
    }
    return true;
}

// Serves every customer waiting at its machine and collects every payout that is ready, as
// the staff would.
inline void KeepBusy() {
    std::vector<MachineController*> machines;
    FindAllComponents(machines);
    for (MachineController* m : machines) {
        if (m->IsMoneyShown() && !m->IsMoneyCollected()) StartSequence(*m, m->HideMoney());
        SceneObject* customer = m->currentcustomer.Get();
        auto*        c        = customer ? customer->Get<CustomerController>() : nullptr;
        if (!c || !c->IsInPlace() || c->HasDrinked()) continue;
        while (c->nbrdrinks > 0) c->RemoveDrink();
        c->SetHasDrinked();
    }
}

// The runner walks a slow figure between the zones; call before frame `f`.
inline void Walk(int f) {
    const float t = static_cast<float>(f) / 60.0f;
    Input::ScriptJoystick(std::sin(t * 0.7f), std::cos(t * 0.45f) * 0.6f);
    if (f % 30 == 0) KeepBusy();
}

} // namespace gym::bench
