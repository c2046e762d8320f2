/*
 * Drives one customer from arrival to removal as a small state machine, advanced partly by frame
 * polling and partly by calls from outside. OnStart picks the drink request and starts the walk;
 * OnFrame polls the distance until Arrive links customer and machine. SetHasDrinked then starts
 * the pickup sequence, which ends by setting the machine's workout flag. The workout animation
 * calls HideBottle, whose tween ends in FinishWorkout, and the dance animation calls MoveOut,
 * after which polling resumes until the exit is reached and the object is destroyed.
 */
#include "gym/CustomerController.h"

#include <string>

#include "core/EventManager.h"
#include "core/Names.h"
#include "core/StoredKeys.h"
#include "gym/MachineController.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkinnedMesh.h"
#include "platform/engine/Engine.h"
#include "platform/nav/NavAgent.h"
#include "platform/random/Random.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiText.h"

namespace gym {

namespace {

// These four name lists follow the declaration order of their enums, so a new enum value needs its
// name at the same position.
constexpr const char* kCustomerTypeNames[] = {"NORMAL", "VIP", "BODYBUILDER", "FATMAN"};
constexpr const char* kDrinkTypeNames[]    = {"ENERGY", "WATER"};
constexpr const char* kStateNames[]        = {"MOVING", "WALKING", "DANCING", "RUNNING", "IDLE"};
constexpr const char* kDestinationNames[]  = {"WORKOUTMACHINE", "CASHIER", "OUTSIDE"};

constexpr float kArrivalDistance = 0.1f; // strictly closer than this counts as arrived
constexpr float kPickupDelay     = 0.5f; // from being served to taking the first drink
constexpr float kPickupInterval  = 0.2f; // between two drinks taken
constexpr float kFlightTime      = 0.2f; // a drink's flight from its slot to the hand
constexpr float kSlimWeight      = 0.0f; // blend shape 0 of a slim (or not yet bulked) body
constexpr float kFullWeight      = 100.0f;
constexpr float kBulkScale       = 1.1f;  // body scale reached at the dumbbell machine
constexpr float kShortestWorkout = 0.01f; // slimtime limits, seconds
constexpr float kLongestWorkout  = 600.0f;

// Several props and labels may be absent on a customer; an empty reference is skipped, so callers
// need not test first.
void SetActiveIfPresent(const Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

// The slot at `index`, or none when the index lies outside the array or the slot is absent.
SceneObject* SlotAt(const std::vector<Ref<SceneObject>>& slots, int32_t index) {
    // With three slots, indices 0 to 2 are looked up, while -1 and 3 give null, which FlyToHand
    // takes as nothing to fly.
    if (index < 0 || static_cast<size_t>(index) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(index)].Get();
}

// The props a machine's heldEquipment can name, and the customer field that holds each.
struct HeldPropEntry {
    std::string_view name;
    // A pointer to member rather than an object, so that one constant table serves all customers;
    // it is resolved with this->*e.prop.
    Ref<SceneObject> CustomerController::*prop;
};
// Showing, hiding and name checking all loop over this table, so a prop added here is covered by
// all three.
constexpr HeldPropEntry kHeldProps[] = {{"kettlebell", &CustomerController::kettlebell},
                                        {"dumbell1", &CustomerController::dumbell1},
                                        {"dumbell2", &CustomerController::dumbell2},
                                        {"barbell", &CustomerController::barbell}};

// The MachineController on `object` or, failing that, on its nearest ancestor that has one.
MachineController* MachineAbove(SceneObject* object) {
    // The search starts at the object itself and climbs, because a customer's target is a spot
    // belonging to the machine, not necessarily the object that carries the controller. A null
    // object gives null.
    for (SceneObject* o = object; o; o = o->Parent()) {
        if (MachineController* machine = o->Get<MachineController>()) return machine;
    }
    return nullptr;
}

} // namespace

void CustomerController::Describe(FieldVisitor& v) {
    v.Field("nbrdrinksText", nbrdrinksText);
    v.Enum("customertype", customertype, kCustomerTypeNames);
    v.Field("vipcanvas", vipcanvas);
    v.Field("colacanvas", colacanvas);
    v.Field("colabottle", colabottle);
    v.Field("kettlebell", kettlebell);
    v.Field("dumbell1", dumbell1);
    v.Field("dumbell2", dumbell2);
    v.Field("barbell", barbell);
    v.Field("energyimage", energyimage);
    v.Field("waterimage", waterimage);
    v.Field("waterbottle", waterbottle);
    // The lower limit keeps the body tweens from having zero or negative length.
    v.Field("slimtime", slimtime).Min(kShortestWorkout).Max(kLongestWorkout);
    v.Field("waterTemplate", waterTemplate);
    v.Field("drinkTemplate", drinkTemplate);
    v.Field("skinnedMeshRenderer", skinnedMeshRenderer);
    // The record, as the machines, the runner and the assistants see it.
    v.State("nbrdrinks", nbrdrinks);
    v.State("currentmachine", currentmachine);
    v.State("hasDrinked", hasDrinked);
    v.State("isInPlace", isInPlace);
    v.State("drinktype", drinktype, kDrinkTypeNames);
    v.State("startdrinksnbr", startdrinksnbr);
    // Where it goes and what it does; the spawner hands over the first two.
    v.State("target", target);
    v.State("cashier", cashier);
    v.State("myAgent", myAgent);
    v.State("myAnimator", myAnimator);
    v.State("currentState", currentState, kStateNames);
    v.State("machinectrl", machinectrl);
    v.State("currentDestination", currentDestination, kDestinationNames);
    // These two operations are published by name because animations trigger them; no C++ code in
    // this class calls them.
    v.Op<&CustomerController::HideBottle>("HideBottle");
    v.Op<&CustomerController::MoveOut>("MoveOut");
}

void CustomerController::OnStart() {
    myAgent    = Object().Get<NavAgent>();
    myAnimator = Object().Get<Animator>();

    currentState       = State::MOVING;
    currentDestination = Destination::WORKOUTMACHINE;
    // The spawner must have set target before this runs: the route is requested once, here, and
    // Move does not ask again.
    if (NavAgent* agent = myAgent.Get(); agent && target) agent->SetDestination(target->Position());
    SetFlag(flags::walk);

    SetActiveIfPresent(colacanvas, false);
    SetActiveIfPresent(colabottle, false);
    SetActiveIfPresent(waterbottle, false);
    HideHeldProps();
    if (customertype == CustomerType::VIP) SetActiveIfPresent(vipcanvas, true);

    // The upper bound is exclusive, so this gives 1, 2 or 3 drinks. startdrinksnbr keeps that
    // number while RemoveDrink counts nbrdrinks down.
    nbrdrinks      = Random::Range(1, 4);
    startdrinksnbr = nbrdrinks;
    ShowCount();

    // The draw is 0 or 1: 1 asks for energy, 0 for water, and exactly one of the two icons is
    // switched on.
    const bool energy = Random::Range(0, 2) == 1;
    drinktype         = energy ? DrinkType::ENERGY : DrinkType::WATER;
    SetActiveIfPresent(energyimage, energy);
    SetActiveIfPresent(waterimage, !energy);
}

void CustomerController::OnFrame() {
    switch (currentState) {
    case State::MOVING: Move(); break;
    case State::WALKING:
    case State::RUNNING:
        // The machine's rotation is copied again each frame while the customer stands there, so a
        // turn made by something else does not last.
        if (MachineController* machine = machinectrl.Get()) FaceMachine(*machine);
        break;
    case State::DANCING:
    case State::IDLE: break;
    }
}

// Lowers the outstanding count and its label; it does not mark the customer as served, which is
// the job of SetHasDrinked.
void CustomerController::RemoveDrink() {
    --nbrdrinks;
    ShowCount();
}

void CustomerController::SetCurrentMachine(MachineController* machine) { currentmachine = machine; }

MachineController* CustomerController::GetCurrentMachine() const { return currentmachine.Get(); }

void CustomerController::SetHasDrinked() {
    // Served once: a second call while drinking would take the drinks up again.
    if (hasDrinked) return;
    // Set before the sequence starts, so the guard above already holds during the first pickup
    // delay. Clearing isInPlace tells readers of the record that the customer is no longer waiting
    // to be served.
    hasDrinked = true;
    isInPlace  = false;
    SetActiveIfPresent(colacanvas, false);
    StartSequence(*this, HideCurrentMachineDrinks());
}

void CustomerController::MoveEnergyDrink(MachineController& machine, int32_t index) {
    // The slot gives the starting point of the flight; drinkTemplate is the copy that flies and
    // colabottle the bottle shown in the hand on landing.
    FlyToHand(SlotAt(machine.energydrinks, index), drinkTemplate, colabottle);
}

void CustomerController::MoveWaterDrink(MachineController& machine, int32_t index) {
    FlyToHand(SlotAt(machine.waterdrinks, index), waterTemplate, waterbottle);
}

void CustomerController::HideBottle() {
    SetActiveIfPresent(colabottle, false);
    SetActiveIfPresent(waterbottle, false);
    if (customertype == CustomerType::VIP) SetActiveIfPresent(vipcanvas, true);

    MachineController* machine = currentmachine.Get();
    // Read once and used for both the scale and the blend weight below, so the two changes agree
    // on the kind of workout.
    const bool         bulking = machine && machine->bulksBody;
    if (machine) {
        // Every loan here is paired with TakeBackEquipment in FinishWorkout, which is reached
        // through the tween's completion.
        machine->LendEquipment();
        ShowHeldProps(*machine);
        if (bulking) GrowBody();
    }

    const Ref<SkinnedMesh>        body = skinnedMeshRenderer;
    // At a machine with bulksBody the weight runs from 0 to 100; at others, or with no machine, it
    // runs from 100 down to 0.
    const float                   from = bulking ? kSlimWeight : kFullWeight;
    const float                   to   = bulking ? kFullWeight : kSlimWeight;
    const Ref<CustomerController> self(*this);
    // The callbacks hold references instead of raw pointers because machine, mesh or customer may
    // be gone before slimtime has passed; each is looked up again when used.
    const Ref<MachineController>  lent(machine);
    Tweens::Value(Object(), from, to, slimtime, [body](float weight) {
        if (SkinnedMesh* mesh = body.Get()) mesh->SetBlendShapeWeight(0, weight);
    }).OnComplete([self, lent] {
        if (CustomerController* customer = self.Get()) customer->FinishWorkout(lent.Get());
    });
}

void CustomerController::MoveOut() {
    if (MachineController* machine = currentmachine.Get()) {
        // The payout outlives this customer, who is removed at the exit: it runs under the machine.
        StartSequence(*machine, machine->ShowMoney());
        ShowHelpOnce(keys::IS_MONEY_HELP_SHOWN, EventManager::OnShowMoneyArrow());
    }
    currentDestination = Destination::OUTSIDE;
    // Returning to MOVING makes OnFrame poll again, and the OUTSIDE destination makes Move test
    // the exit instead of the machine spot.
    currentState       = State::MOVING;
    if (NavAgent* agent = myAgent.Get(); agent && cashier) agent->SetDestination(cashier->Position());
    SetFlag(customertype == CustomerType::FATMAN ? flags::manwalk : flags::catwalk);
}

Sequence CustomerController::HideCurrentMachineDrinks() {
    co_await Wait(kPickupDelay);
    // The starting count is used because nbrdrinks is counted down by RemoveDrink. For 3 drinks
    // the pickups come about 0.5, 0.7 and 0.9 seconds after serving, and the workout flag at about
    // 1.1, when the last flight ends.
    const int32_t count = startdrinksnbr;
    for (int32_t i = 0; i < count; ++i) {
        // Looked up anew for each drink, since the machine can disappear during a wait; the loop
        // then keeps its timing without taking anything.
        if (MachineController* machine = currentmachine.Get()) {
            if (drinktype == DrinkType::WATER) {
                machine->HideWaterDrink();
                MoveWaterDrink(*machine, i);
            } else {
                machine->HideEnergyDrink();
                MoveEnergyDrink(*machine, i);
            }
        }
        co_await Wait(kPickupInterval);
    }
    const MachineController* machine = currentmachine.Get();
    // machinectrl, kept since arrival, stands in when currentmachine is empty, so the workout can
    // still begin.
    if (!machine) machine = machinectrl.Get();
    if (machine) SetFlag(machine->workoutFlag);
}

void CustomerController::Move() {
    if (currentDestination == Destination::WORKOUTMACHINE) {
        if (SceneObject* spot = target.Get(); spot && CheckDestinationReached(spot->Position()))
            Arrive(*spot);
    } else if (currentDestination == Destination::OUTSIDE) {
        if (const SceneObject* exit = cashier.Get(); exit && CheckDestinationReached(exit->Position())) {
            // Removal happens on arrival at the exit, so anything that must outlast the customer
            // has to run under another object.
            Destroy(Object());
        }
    }
}

bool CustomerController::CheckDestinationReached(const Vec3& destination) const {
    // The distance includes height, and the limit is strict: 0.09 counts as arrived, exactly 0.1
    // does not.
    return glm::distance(Object().Position(), destination) < kArrivalDistance;
}

void CustomerController::Arrive(SceneObject& spot) {
    isInPlace    = true;
    // Leaving MOVING stops the polling, so the arrival is handled once. WALKING here covers the
    // time spent standing at the machine.
    currentState = State::WALKING;
    machinectrl  = MachineAbove(&spot);

    MachineController* machine = machinectrl.Get();
    if (machine) {
        SetFlag(machine->waitFlag);
        FaceMachine(*machine);
        // The first customers at a treadmill reveal the supply zone of the drink they want.
        if (machine->revealsSupplyZones) {
            if (drinktype == DrinkType::WATER)
                ShowHelpOnce(keys::IS_WATER_HELP_SHOWN, EventManager::OnShowWaterZone());
            if (drinktype == DrinkType::ENERGY)
                ShowHelpOnce(keys::IS_DRINK_HELP_SHOWN, EventManager::OnShowDrinkZone());
        }
    }

    // Closes the gap of up to 0.1 that the arrival test allows, putting the customer exactly on
    // the spot.
    Object().SetPosition(spot.Position());
    SetActiveIfPresent(colacanvas, true);
    // The badge gives way to the request label and comes back in HideBottle.
    if (customertype == CustomerType::VIP) SetActiveIfPresent(vipcanvas, false);

    if (machine) {
        // The link is made in both directions: the machine finds its customer, and the customer
        // finds the machine for pickup, workout and payment.
        machine->currentcustomer = Object();
        currentmachine           = machine;
    }
}

void CustomerController::FaceMachine(const MachineController& machine) {
    Object().SetRotation(machine.Object().Rotation());
}

void CustomerController::FinishWorkout(MachineController* machine) {
    // Held props show only during a workout: all go, even when the machine went meanwhile.
    HideHeldProps();
    if (machine) machine->TakeBackEquipment();
    // DANCING ends the per-frame facing and leaves the customer in place until the dance animation
    // calls MoveOut.
    currentState = State::DANCING;
    SetFlag(flags::dance);
}

bool CustomerController::IsHeldProp(std::string_view name) {
    for (const HeldPropEntry& e : kHeldProps) {
        // The match is exact, including case and the spelling with a single b, as in "dumbell1".
        if (e.name == name) return true;
    }
    return false;
}

void CustomerController::ShowHeldProps(const MachineController& machine) {
    for (const std::string& name : machine.heldEquipment) {
        for (const HeldPropEntry& e : kHeldProps) {
            // A name without a table row shows nothing. With "dumbell1" and "dumbell2" listed,
            // both props appear; one that the customer lacks is skipped.
            if (e.name == name) SetActiveIfPresent(this->*e.prop, true);
        }
    }
}

void CustomerController::HideHeldProps() {
    for (const HeldPropEntry& e : kHeldProps) SetActiveIfPresent(this->*e.prop, false);
}

void CustomerController::GrowBody() {
    const SkinnedMesh* mesh = skinnedMeshRenderer.Get();
    // The parent of the mesh object is scaled, not the mesh itself. Without a mesh or parent the
    // growth is left out, while the blend weight tween in HideBottle still runs.
    SceneObject*       root = mesh ? mesh->Object().Parent() : nullptr;
    if (!root) return;
    const Ref<SceneObject> bodyRoot(root);
    // Runs for the same slimtime as the weight tween, so both finish together. The scale goes from
    // 1.0 to 1.1 on all axes, replacing any earlier local scale.
    Tweens::Value(Object(), 1.0f, kBulkScale, slimtime, [bodyRoot](float scale) {
        if (SceneObject* o = bodyRoot.Get()) o->SetLocalScale(Vec3(scale));
    });
}

void CustomerController::FlyToHand(const SceneObject* slot, const TemplateRef& item,
                                   const Ref<SceneObject>& hand) {
    const Template* source = item.Get();
    if (!slot || !source) return;
    SceneObject&           flying = Instantiate(*source, slot->Position(), IdentityRotation());
    // The end point is read once at take-off and does not follow a moving hand; without a hand the
    // drink flies to the customer's own position.
    const Vec3             to     = hand ? hand->Position() : Object().Position();
    const Ref<SceneObject> flown(flying);
    // A copy is needed because hand refers to a field of the customer, who may be gone when the
    // flight completes.
    const Ref<SceneObject> held = hand;
    Tweens::Move(flying, to, kFlightTime).OnComplete([flown, held] {
        // The flying copy goes and the bottle in the hand appears in the same step; for later
        // drinks the bottle is already visible.
        if (SceneObject* o = flown.Get()) Destroy(*o);
        SetActiveIfPresent(held, true);
    });
}

void CustomerController::SetFlag(std::string_view flag) {
    // Flags are raised and never cleared here, so an animation graph must move on while earlier
    // flags such as walk are still true.
    if (Animator* animator = myAnimator.Get()) animator->SetFlag(flag, true);
}

void CustomerController::ShowCount() {
    if (UiText* text = nbrdrinksText.Get()) text->SetText(std::to_string(nbrdrinks));
}

} // namespace gym
