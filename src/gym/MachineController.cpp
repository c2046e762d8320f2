/*
 * Runs one machine's payout and drink slots on a few flags and two shared indices. ShowMoney
 * reveals the piles and only then sets isMoneyShown; HideMoney hides them again, raises a collect
 * event for each, and ends by raising OnSpawnCustomer with this machine, which CustomersSpawner
 * answers with the next customer. A runner entering the trigger starts HideMoney through
 * CollectForRunner, and ShowMoney takes the same path when a runner is already inside. The drink
 * methods fill and empty slots by position, and both indices return to 0 after a customer's last
 * drink.
 */
#include "gym/MachineController.h"

#include "core/EventManager.h"
#include "core/Names.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"

namespace gym {

namespace {

// The slot at `index`, or none when the index lies outside the array or the slot is absent.
SceneObject* SlotAt(const std::vector<Ref<SceneObject>>& slots, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(index)].Get();
}

void SetActiveIfPresent(const Ref<SceneObject>& object, bool active) {
    // An empty reference is passed over, so a list set in the scene may have gaps.
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

} // namespace

void MachineController::Describe(FieldVisitor& v) {
    v.Field("money", money);
    v.Field("vipmoney", vipmoney);
    v.Field("workoutpos", workoutpos);
    v.Enum("machineType", machineType, kMachineTypeNames);
    v.Field("energydrinks", energydrinks);
    v.Field("waterdrinks", waterdrinks);
    v.Field("waitFlag", waitFlag);
    v.Field("workoutFlag", workoutFlag);
    v.Field("equipment", equipment);
    v.Field("heldEquipment", heldEquipment);
    v.Field("bulksBody", bulksBody);
    v.Field("revealsSupplyZones", revealsSupplyZones);
    v.State("currentcustomer", currentcustomer);
    v.State("isMoneyShown", isMoneyShown);
    v.State("isMoneyCollected", isMoneyCollected);
    v.State("isVip", isVip);
    v.State("currentdrinkshowindex", currentdrinkshowindex);
    v.State("currentdrinkhideindex", currentdrinkhideindex);
    v.State("runnersInside", runnersInside);
}

// A wrong name in heldEquipment is only logged; the machine still starts, with its piles hidden
// and its drink indices at 0.
void MachineController::OnStart() {
    for (const std::string& name : heldEquipment) {
        if (!CustomerController::IsHeldProp(name))
            Log::Error("MachineController on \"" + Object().Path() + "\": heldEquipment names \"" + name +
                       "\", which is no prop a customer holds; it is not shown");
    }
    currentdrinkshowindex = 0;
    currentdrinkhideindex = 0;
    for (size_t i = 0; i < money.size(); ++i) {
        SetActiveIfPresent(money[i], false);
        if (i < vipmoney.size()) SetActiveIfPresent(vipmoney[i], false);
    }
}

void MachineController::OnTriggerEnter(Collider& other) {
    if (!other.Object().HasTag(tags::Player)) return;
    ++runnersInside;
    CollectForRunner();
}

// Needs the whole payout on show and no collector yet. A runner who arrives while piles are still
// appearing is turned away here and served at the end of ShowMoney instead.
void MachineController::CollectForRunner() {
    if (!isMoneyShown || isMoneyCollected) return;
    StartSequence(*this, HideMoney());
}

void MachineController::OnTriggerLeave(Collider& other) {
    SceneObject& leaving = other.Object();
    // The count stops at 0. At -1, the next runner to enter would only bring it to 0, and
    // ShowMoney would take the machine for empty.
    if (leaving.HasTag(tags::Player) && runnersInside > 0) --runnersInside;
    // Until the payout is fully shown, a customer crossing the edge stays currentcustomer, because
    // ShowMoney still reads the type from it and EmptySlot the number of drinks.
    if (!leaving.HasTag(tags::CUSTOMER) || !isMoneyShown) return;
    if (CustomerController* customer = leaving.Get<CustomerController>())
        customer->SetCurrentMachine(nullptr);
    currentcustomer.Reset();
}

Sequence MachineController::ShowMoney() {
    const Ref<MachineController> self(*this);
    isMoneyCollected                         = false;
    const SceneObject*        customerObject = currentcustomer.Get();
    const CustomerController* customer = customerObject ? customerObject->Get<CustomerController>() : nullptr;
    // Kept in a member because OnTriggerLeave may clear currentcustomer before HideMoney needs to
    // know whether the VIP piles are out.
    isVip = customer && customer->customertype == CustomerController::CustomerType::VIP;

    // Piles appear one per wait; the machine may be gone when a wait ends.
    for (size_t i = 0; self && i < money.size(); ++i) {
        if (SceneObject* pile = money[i].Get()) {
            pile->SetActive(true);
            co_await Wait(0.01);
        }
    }
    for (size_t i = 0; self && isVip && i < vipmoney.size(); ++i) {
        if (SceneObject* pile = vipmoney[i].Get()) {
            pile->SetActive(true);
            co_await Wait(0.01);
        }
    }
    if (!self) co_return;
    // Set only after the last pile, so a runner cannot start HideMoney while this loop is still
    // switching piles on.
    isMoneyShown = true;
    // A runner already standing on the machine collects it now, as if it had just walked on.
    if (runnersInside > 0) CollectForRunner();
}

Sequence MachineController::HideMoney() {
    const Ref<MachineController> self(*this);
    // Claims the payout before the first wait: isMoneyShown stays true until the end, so this flag
    // alone keeps CollectForRunner from starting a second collection. The next ShowMoney clears
    // it.
    isMoneyCollected = true;
    if (Load(keys::IS_MONEY_HELP_SHOWN) == 1) EventManager::OnHideMoneyArrow().Raise();
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayMOneySound();

    for (size_t i = 0; self && i < money.size(); ++i) {
        if (SceneObject* pile = money[i].Get()) {
            pile->SetActive(false);
            EventManager::OnCollectMoney().Raise(pile->Position());
            // The pile pointer is not used after the wait; the next pass tests self and looks up
            // its own pile.
            co_await Wait(0.01);
        }
    }
    for (size_t i = 0; self && isVip && i < vipmoney.size(); ++i) {
        if (SceneObject* pile = vipmoney[i].Get()) {
            pile->SetActive(false);
            EventManager::OnCollectMoney().Raise(pile->Position());
            co_await Wait(0.01);
        }
    }
    if (!self) co_return;
    isMoneyShown = false;
    EventManager::OnSpawnCustomer().Raise(&Object());
}

void MachineController::LendEquipment() {
    for (const Ref<SceneObject>& prop : equipment) SetActiveIfPresent(prop, false);
}

void MachineController::TakeBackEquipment() {
    for (const Ref<SceneObject>& prop : equipment) SetActiveIfPresent(prop, true);
}

// Energy and water drinks advance the same index, which moves only when a slot was found. With
// every slot filled, a further call changes nothing.
void MachineController::ShowEnergyDrink() {
    if (SceneObject* slot = SlotAt(energydrinks, currentdrinkshowindex)) {
        slot->SetActive(true);
        ++currentdrinkshowindex;
    }
}

void MachineController::ShowWaterDrink() {
    if (SceneObject* slot = SlotAt(waterdrinks, currentdrinkshowindex)) {
        slot->SetActive(true);
        ++currentdrinkshowindex;
    }
}

void MachineController::HideEnergyDrink() { EmptySlot(energydrinks); }
void MachineController::HideWaterDrink() { EmptySlot(waterdrinks); }

void MachineController::EmptySlot(const std::vector<Ref<SceneObject>>& slots) {
    SceneObject* slot = SlotAt(slots, currentdrinkhideindex);
    if (!slot) return;
    slot->SetActive(false);
    // After the last drink the customer asked for, both indices start over for the next one.
    const SceneObject*        customerObject = currentcustomer.Get();
    const CustomerController* customer = customerObject ? customerObject->Get<CustomerController>() : nullptr;
    // With startdrinksnbr at 3, the calls at index 0 and 1 move on to 1 and 2; at index 2, 2 + 1
    // equals 3 and both indices go back to 0. Without a customer the index just moves on.
    if (customer && currentdrinkhideindex + 1 == customer->startdrinksnbr) {
        currentdrinkshowindex = 0;
        currentdrinkhideindex = 0;
    } else {
        ++currentdrinkhideindex;
    }
}

} // namespace gym
