/*
 * Runs the cashier as a state machine stepped once per frame. SetNewDestination picks a workout
 * machine that shows money, or home, and sets the walking state; OnFrame then tests the distance
 * until arrival. Every trip ends in Stop, which puts the state back to choosing, so the next frame
 * looks again. The agent and animator are looked up once in OnStart, and the helpers skip
 * whichever is absent.
 */
#include "staff/CashierController.h"

#include <glm/geometric.hpp>

#include "core/Names.h"
#include "gym/MachineController.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/random/Random.h"
#include "platform/sequence/Sequence.h"

namespace gym {

namespace {

// One name per State value, in the order of the enum; a state added there needs its name at the
// same position here.
constexpr const char* kStateNames[] = {"MOVINGTOMONEY", "MOVINGTOSTARTPOS", "SETTINGDESTINATION", "IDLE"};

constexpr float kArrival = 0.5f; // at a machine and at home

} // namespace

void CashierController::Describe(FieldVisitor& v) {
    v.State("myAgent", myAgent);
    v.State("myAnimator", myAnimator);
    v.State("target", target);
    v.State("startPos", startPos);
    v.State("currentMachine", currentMachine);
    v.State("currentState", currentState, kStateNames);
}

void CashierController::OnCreate() {
    // A template copy brings its source's run-time values along: start clean.
    target         = Vec3(0.0f);
    startPos       = Vec3(0.0f);
    currentMachine = {};
    currentState   = State::SETTINGDESTINATION;
}

void CashierController::OnStart() {
    myAgent    = Object().Get<NavAgent>();
    myAnimator = Object().Get<Animator>();
    if (!myAgent)
        Log::Error("CashierController on \"" + Object().Path() +
                   "\": no NavAgent on the object; the cashier cannot walk");
    currentState = State::SETTINGDESTINATION;
    HeadFor(target); // the origin until the first frame's choice replaces it
    SetRun(true);
    startPos = Object().Position();
}

MachineController* CashierController::CurrentMachine() const { return currentMachine.Get(); }

void CashierController::OnFrame() {
    switch (currentState) {
    case State::SETTINGDESTINATION: SetNewDestination(); break;
    case State::MOVINGTOMONEY: {
        // The handle is resolved anew each frame. If the machine has gone, the cashier still walks
        // to the stored target and stops there without collecting.
        MachineController* machine = currentMachine.Get();
        if (machine && machine->IsMoneyCollected()) {
            Stop(); // somebody else claimed this payout first
        } else if (CheckDestinationReached(target, kArrival)) {
            Stop();
            if (machine && !machine->IsMoneyCollected()) StartSequence(*this, machine->HideMoney());
        }
        break;
    }
    // Payouts that appear during the walk home are not noticed until it has arrived and Stop has
    // led back to choosing.
    case State::MOVINGTOSTARTPOS:
        if (CheckDestinationReached(startPos, kArrival)) Stop();
        break;
    case State::IDLE: break;
    }
}

void CashierController::SetNewDestination() {
    FindAllWithTag(tags::WORKOUTZONE, m_found);
    Log::Info("customers.Length: ", static_cast<int64_t>(m_found.size()));
    // The state stays at choosing, so the search repeats next frame.
    if (m_found.empty()) return;
    m_ready.clear();
    for (SceneObject* object : m_found) {
        MachineController* machine = object->Get<MachineController>();
        if (machine && machine->IsMoneyShown()) m_ready.push_back(machine);
    }
    if (m_ready.empty()) {
        if (CheckDestinationReached(startPos, kArrival)) return; // waiting at home
        HeadFor(startPos);
        SetRun(true);
        currentState = State::MOVINGTOSTARTPOS;
        return;
    }
    // m_ready holds at least one machine here, so the range is not empty. The raw pointers serve
    // only within this call; currentMachine keeps a handle for later frames.
    const int32_t      pick   = Random::Range(0, static_cast<int32_t>(m_ready.size()));
    MachineController& chosen = *m_ready[static_cast<size_t>(pick)];
    currentMachine            = chosen;
    target                    = chosen.Object().Position();
    HeadFor(target);
    SetRun(true);
    currentState = State::MOVINGTOMONEY;
}

bool CashierController::CheckDestinationReached(const Vec3& destination, float dist) const {
    return glm::distance(Object().Position(), destination) < dist;
}

// Sets the state too, so a caller wanting another one must assign it afterwards.
void CashierController::Stop() {
    currentState = State::SETTINGDESTINATION;
    SetRun(false);
    if (NavAgent* agent = myAgent.Get()) agent->SetVelocity(Vec3(0.0f));
}

void CashierController::HeadFor(const Vec3& destination) {
    if (NavAgent* agent = myAgent.Get()) agent->SetDestination(destination);
}

void CashierController::SetRun(bool run) {
    if (Animator* animator = myAnimator.Get()) animator->SetFlag(flags::run, run);
}

} // namespace gym
