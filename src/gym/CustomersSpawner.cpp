#include "gym/CustomersSpawner.h"

#include "core/EventManager.h"
#include "core/Names.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace gym {

namespace {

constexpr int32_t kVipDraws    = 5; // one draw in five may be a VIP
constexpr int32_t kVipDraw     = 2;
constexpr float   kMinInterval = 1.0f; // between customers at level start, seconds
constexpr float   kMaxInterval = 2.0f;

} // namespace

void CustomersSpawner::Describe(FieldVisitor& v) {
    v.Field("cutomerTemplate", cutomerTemplate);
    v.Field("vipCutomerTemplate", vipCutomerTemplate);
    v.Field("bodybuilderCutomerTemplate", bodybuilderCutomerTemplate);
    v.Field("cashier", cashier);
    v.State("activeMachines", activeMachines);
    v.State("isVIP", isVIP);
}

void CustomersSpawner::Listen(Listeners& l) {
    l.On<&CustomersSpawner::Spawn>(EventManager::OnSpawnCustomer());
    l.On<&CustomersSpawner::UpgradeVIP>(EventManager::OnUpgradeVIPClient());
    l.On<&CustomersSpawner::NewMachine>(EventManager::OnNewMachine());
}

void CustomersSpawner::OnStart() {
    isVIP = IsBought(keys::VIPCLIENT);
    std::vector<SceneObject*> found;
    FindAllWithTag(tags::WORKOUTZONE, found);
    activeMachines.assign(found.begin(), found.end());
    ReserveCustomers();
    StartSequence(*this, InitCustomers(activeMachines));
}

// Each look the spawner may send keeps a copy ready for every machine it may go to, and one
// more for a customer still walking out, so that steady play never copies a customer afresh
// (a copy of a whole character is the largest allocation of a frame). Made at level start and
// when a machine or the VIP upgrade is bought, never on a frame of steady play.
void CustomersSpawner::ReserveCustomers() {
    std::vector<SceneObject*> found;
    FindAllWithTag(tags::WORKOUTZONE, found);
    size_t dumbbells = 0, others = 0;
    for (const SceneObject* machine : found) {
        const MachineController* controller = machine->Get<MachineController>();
        if (!controller) continue;
        ++(controller->machineType == MachineType::Dumbell ? dumbbells : others);
    }
    if (const Template* bodybuilder = bodybuilderCutomerTemplate.Get(); bodybuilder && dumbbells > 0)
        bodybuilder->Reserve(dumbbells + 1);
    if (others == 0) return;
    for (const TemplateRef& look : cutomerTemplate) {
        if (const Template* t = look.Get()) t->Reserve(others + 1);
    }
    if (const Template* vip = vipCutomerTemplate.Get(); vip && isVIP) vip->Reserve(others + 1);
}

void CustomersSpawner::NewMachine(SceneObject*) { ReserveCustomers(); }

void CustomersSpawner::Spawn(SceneObject* machine) {
    const MachineController* controller = machine ? machine->Get<MachineController>() : nullptr;
    if (!controller) {
        Log::Error("CustomersSpawner on " + Object().Path() + ": asked for a customer for " +
                   (machine ? machine->Path() : std::string("nothing")) + ", which has no MachineController");
        return;
    }

    const Template* chosen = nullptr;
    if (controller->machineType == MachineType::Dumbell) {
        chosen = bodybuilderCutomerTemplate.Get();
    } else {
        const bool vip = Random::Range(0, kVipDraws) == kVipDraw; // drawn whether VIPs are on or not
        if (vip && isVIP) {
            chosen = vipCutomerTemplate.Get();
        } else {
            const int32_t index = Random::Range(0, static_cast<int32_t>(cutomerTemplate.size()));
            if (static_cast<size_t>(index) < cutomerTemplate.size())
                chosen = cutomerTemplate[static_cast<size_t>(index)].Get();
        }
    }
    if (!chosen) {
        Log::Error("CustomersSpawner on " + Object().Path() + ": no customer template to send to " +
                   machine->Path());
        return;
    }

    SceneObject& customer = Instantiate(*chosen, Object().Position(), IdentityRotation());
    if (CustomerController* record = customer.Get<CustomerController>()) {
        record->target  = controller->workoutpos;
        record->cashier = cashier;
    } else {
        Log::Error("CustomersSpawner on " + Object().Path() + ": template \"" + chosen->Name() +
                   "\" has no CustomerController");
    }
}

Sequence CustomersSpawner::InitCustomers(std::vector<Ref<SceneObject>> machines) {
    for (const Ref<SceneObject>& machine : machines) {
        if (SceneObject* m = machine.Get()) Spawn(m);
        co_await Wait(Random::Range(kMinInterval, kMaxInterval));
    }
}

void CustomersSpawner::UpgradeVIP() {
    isVIP = true;
    ReserveCustomers();
}

} // namespace gym
