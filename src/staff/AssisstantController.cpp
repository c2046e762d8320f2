#include "staff/AssisstantController.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "core/EventManager.h"
#include "core/Names.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/random/Random.h"
#include "platform/scene/Listeners.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiImage.h"
#include "player/StackManager.h"

namespace gym {

namespace {

constexpr const char* kStateNames[] = {
    "MOVINGTOSTACK", "MOVINGTOWATERSTACK", "MOVINGTOCUSTOMER",   "MOVINGTOSTARTPOS",
    "STACKING",      "STACKINGWATER",      "SETTINGDESTINATION", "IDLE",
    "DISTACKING"};

constexpr int32_t kUpgradedCapacity = 4;    // energy capacity once the capacity upgrade is bought
constexpr float   kChargeSpeedScale = 0.5f; // stackdelay factor of the pick-up speed upgrade
constexpr float   kHandOverPause    = 0.2f; // between two drinks handed to a customer, seconds
constexpr float   kZoneArrival      = 0.5f; // at a supply zone and at home
constexpr float   kCustomerArrival  = 1.25f;

// Limits of the scene fields: beyond them play breaks (a stack taller than the screen, a
// pick-up that happens every frame or never ends).
constexpr int32_t kMostCarried        = 100;
constexpr float   kShortestStackDelay = 0.01f;  // seconds
constexpr float   kLongestStackDelay  = 600.0f; // seconds

// A drink handed over has a cue of its own, apart from the one of picking up.
void PlayDropSound() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayDropSound();
}

} // namespace

void AssisstantController::Describe(FieldVisitor& v) {
    v.Field("progressBar", progressBar);
    v.Field("progressPlate", progressPlate);
    v.Field("maxStack", maxStack).Min(1).Max(kMostCarried);
    v.Field("maxWaterStack", maxWaterStack).Min(1).Max(kMostCarried);
    v.Field("stack", stack);
    v.Field("stackdelay", stackdelay).Min(kShortestStackDelay).Max(kLongestStackDelay);
    v.State("myAgent", myAgent);
    v.State("myAnimator", myAnimator);
    v.State("target", target);
    v.State("lastStackTime", lastStackTime);
    v.State("currentCustomer", currentCustomer);
    v.State("startPos", startPos);
    v.State("nbrDrinks", nbrDrinks);
    v.State("nbrWater", nbrWater);
    v.State("currentState", currentState, kStateNames);
}

void AssisstantController::OnCreate() {
    // A template copy brings its source's run-time values along: start clean.
    currentState      = State::MOVINGTOSTACK;
    target            = Vec3(0.0f);
    startPos          = Vec3(0.0f);
    currentCustomer   = {};
    nbrDrinks         = 0;
    nbrWater          = 0;
    m_pickSerial      = 0;
    m_noZone          = false;
    m_latest[kEnergy] = m_latest[kWater] = 0;
    m_latestArrived[kEnergy] = m_latestArrived[kWater] = true;
}

void AssisstantController::Listen(Listeners& l) {
    l.On<&AssisstantController::UpgradeCapacity>(EventManager::OnUpgradeAssisstantCapacity());
    l.On<&AssisstantController::ChargeSpeedUpgrade>(EventManager::OnUpgradeAssisstantChargeSpeed());
}

void AssisstantController::OnStart() {
    myAgent    = Object().Get<NavAgent>();
    myAnimator = Object().Get<Animator>();
    if (!myAgent)
        Log::Error("AssisstantController on \"" + Object().Path() +
                   "\": no NavAgent on the object; the assistant cannot walk");
    currentState  = State::MOVINGTOSTACK;
    lastStackTime = Time::Now();
    SetFill(0.0f);
    target = GetDrinkZonePosition();
    HeadFor(target);
    SetRun(true);
    startPos  = Object().Position();
    nbrDrinks = 0;
    if (IsBought(keys::ASSISSTANTCAPACITY)) maxStack = kUpgradedCapacity;
    if (IsBought(keys::ASSISSTANTCHARGESPEED)) stackdelay *= kChargeSpeedScale;
}

CustomerController* AssisstantController::CurrentCustomer() const { return currentCustomer.Get(); }

// ---------------------------------------------------------------------------------------------
// The state machine

void AssisstantController::OnFrame() {
    switch (currentState) {
    case State::MOVINGTOSTACK:
        if (m_noZone) {
            WaitForZone(kEnergy);
        } else if (CheckDestinationReached(target, kZoneArrival)) {
            Stop();
            currentState = State::STACKING;
        }
        break;
    case State::MOVINGTOWATERSTACK:
        if (m_noZone) {
            WaitForZone(kWater);
        } else if (CheckDestinationReached(target, kZoneArrival)) {
            Stop();
            currentState = State::STACKINGWATER;
        }
        break;
    case State::MOVINGTOCUSTOMER: {
        // A customer that is gone counts as served: there is nobody left to hand drinks to.
        const CustomerController* customer = currentCustomer.Get();
        if (!customer || customer->HasDrinked()) {
            Stop();
            currentState = State::SETTINGDESTINATION;
        } else if (CheckDestinationReached(target, kCustomerArrival)) {
            ArriveAtCustomer(*customer);
        }
        break;
    }
    case State::MOVINGTOSTARTPOS:
        if (CheckDestinationReached(startPos, kZoneArrival)) {
            Stop();
            currentState = State::SETTINGDESTINATION;
        }
        break;
    case State::STACKING: StackDrinks(); break;
    case State::STACKINGWATER: StackWater(); break;
    case State::SETTINGDESTINATION: SetNewDestination(); break;
    case State::IDLE:
    case State::DISTACKING: break;
    }
    ShowBar(currentState == State::STACKING || currentState == State::STACKINGWATER);
}

bool AssisstantController::CheckDestinationReached(const Vec3& destination, float dist) const {
    return glm::distance(Object().Position(), destination) < dist;
}

// ---------------------------------------------------------------------------------------------
// Supply zones and pick-ups

Vec3 AssisstantController::GetDrinkZonePosition() { return ZonePosition(tags::DRINKZONE); }

Vec3 AssisstantController::GetWaterZonePosition() { return ZonePosition(tags::WATERZONE); }

Vec3 AssisstantController::ZonePosition(std::string_view tag) {
    FindAllWithTag(tag, m_found);
    // No zone of the kind is active (the guide may hide it): stay here, and choose again on
    // later frames rather than stack where there is no zone.
    m_noZone = m_found.empty();
    if (m_noZone) return Object().Position();
    const int32_t pick = Random::Range(0, static_cast<int32_t>(m_found.size()));
    return m_found[static_cast<size_t>(pick)]->Position();
}

bool AssisstantController::BothZonesActive() const {
    return FindWithTag(tags::DRINKZONE) != nullptr && FindWithTag(tags::WATERZONE) != nullptr;
}

bool AssisstantController::CanServe(CustomerController::DrinkType kind) const {
    const bool          energy  = kind == CustomerController::DrinkType::ENERGY;
    const StackManager* carried = stack.Get();
    if (carried && (energy ? carried->nbrenergy : carried->nbrwater) > 0) return true;
    return FindWithTag(energy ? tags::DRINKZONE : tags::WATERZONE) != nullptr;
}

void AssisstantController::WaitForZone(Kind kind) {
    target = kind == kEnergy ? GetDrinkZonePosition() : GetWaterZonePosition();
    if (m_noZone && kind == kEnergy && nbrWater < maxWaterStack) {
        // Water may be there while the drinks are not: fill up on water meanwhile, so a
        // customer who wants it is not left waiting for a zone that only customers reveal.
        target = GetWaterZonePosition();
        if (!m_noZone) currentState = State::MOVINGTOWATERSTACK;
    }
    if (m_noZone) {
        Stop();
        // With something to hand over, serve with it; with nothing, wait here.
        if (nbrDrinks + nbrWater > 0) currentState = State::SETTINGDESTINATION;
        return;
    }
    HeadFor(target);
    SetRun(true);
}

void AssisstantController::StackDrinks() { BeginPickUp(kEnergy); }

void AssisstantController::StackWater() { BeginPickUp(kWater); }

void AssisstantController::BeginPickUp(Kind kind) {
    int32_t&      count    = kind == kEnergy ? nbrDrinks : nbrWater;
    const int32_t capacity = kind == kEnergy ? maxStack : maxWaterStack;
    if (!(Time::Now() - lastStackTime > static_cast<double>(stackdelay)) || count >= capacity) return;

    lastStackTime = Time::Now();
    SetFill(0.0f);
    ++count; // the item counts from the moment its pick-up begins
    const uint32_t serial = ++m_pickSerial;
    m_latest[kind]        = serial;
    m_latestArrived[kind] = false;

    const Ref<AssisstantController> self(*this);
    const Ref<UiImage>              bar = progressBar;
    Tweens::Value(Object(), 0.0f, 1.0f, stackdelay, [bar](float fill) {
        if (UiImage* image = bar.Get()) image->SetFillAmount(fill);
    }).OnComplete([self, kind, serial] {
        if (AssisstantController* assistant = self.Get()) assistant->FinishPickUp(kind, serial);
    });
}

void AssisstantController::FinishPickUp(Kind kind, uint32_t serial) {
    // The next pick-up may have begun earlier in this frame (the clock's rounding decides):
    // it is counted already but has not arrived, so the count this one brings leaves it out.
    const bool later = serial != m_latest[kind] && !m_latestArrived[kind];
    if (serial == m_latest[kind]) m_latestArrived[kind] = true;

    if (StackManager* carried = stack.Get())
        kind == kEnergy ? carried->AddToStack() : carried->AddWaterToStack();
    SetFill(0.0f);
    const int32_t count = (kind == kEnergy ? nbrDrinks : nbrWater) - (later ? 1 : 0);
    if (kind == kEnergy) {
        if (count != maxStack) return;
        Log::Info("maxStack maxStack");
        if (nbrWater != maxWaterStack) {
            currentState  = State::MOVINGTOWATERSTACK;
            lastStackTime = Time::Now();
            target        = GetWaterZonePosition();
            HeadFor(target);
            SetRun(true);
        } else {
            currentState = State::SETTINGDESTINATION;
        }
    } else if (count == maxWaterStack) {
        currentState = State::SETTINGDESTINATION;
    }
}

// ---------------------------------------------------------------------------------------------
// Choosing a customer, and the hand-over

void AssisstantController::SetNewDestination() {
    FindAllWithTag(tags::CUSTOMER, m_found);
    if (m_found.empty()) return; // nobody at all: stay and look again next frame
    m_waiting.clear();
    // With both kinds of zone active every waiting customer may be chosen. With one missing
    // (the guide has not revealed it yet) only those whose kind it carries or can fetch: it
    // would only walk to the others to hand over nothing.
    const bool bothZones = BothZonesActive();
    for (SceneObject* object : m_found) {
        CustomerController* customer = object->Get<CustomerController>();
        if (customer && customer->IsInPlace() && !customer->HasDrinked() &&
            (bothZones || CanServe(customer->drinktype)))
            m_waiting.push_back(customer);
    }
    if (m_waiting.empty()) {
        if (CheckDestinationReached(startPos, kZoneArrival)) return; // waiting at home
        HeadFor(startPos);
        SetRun(true);
        currentState = State::MOVINGTOSTARTPOS;
        return;
    }
    const int32_t       pick   = Random::Range(0, static_cast<int32_t>(m_waiting.size()));
    CustomerController& chosen = *m_waiting[static_cast<size_t>(pick)];
    currentCustomer            = chosen;
    target                     = chosen.Object().Position();
    HeadFor(target);
    SetRun(true);
    currentState = State::MOVINGTOCUSTOMER;
}

void AssisstantController::ArriveAtCustomer(const CustomerController& customer) {
    const bool energy = customer.drinktype == CustomerController::DrinkType::ENERGY;
    StartSequence(*this, DistackDrinks());
    if (!energy) {
        currentState = State::MOVINGTOWATERSTACK;
        target       = GetWaterZonePosition();
    } else {
        currentState = State::MOVINGTOSTACK;
        target       = GetDrinkZonePosition();
    }
    HeadFor(target);
    SetRun(false);
    if (NavAgent* agent = myAgent.Get()) agent->SetVelocity(Vec3(0.0f));
}

Sequence AssisstantController::DistackDrinks() {
    // Nothing here outlives a wait but handles: the customer, its machine or the stack may go.
    const Ref<CustomerController> customerRef = currentCustomer;
    const CustomerController*     customer    = customerRef.Get();
    const StackManager*           carried     = stack.Get();
    if (!customer) co_return;
    const bool    energy = customer->drinktype == CustomerController::DrinkType::ENERGY;
    const int32_t m =
        carried ? std::min(customer->nbrdrinks, energy ? carried->nbrenergy : carried->nbrwater) : 0;

    for (int32_t i = 0; i < m; ++i) {
        CustomerController* c = customerRef.Get();
        StackManager*       s = stack.Get();
        if (!c || !s) break;
        // Another server at the same customer (the runner, a second assistant) may have given
        // the last wanted drink meanwhile: then this one stays on the stack.
        if (c->nbrdrinks <= 0 || c->HasDrinked() || (energy ? s->nbrenergy : s->nbrwater) <= 0) continue;
        MachineController* machine = c->GetCurrentMachine();
        if (energy) {
            --nbrDrinks;
            if (machine) s->MoveEnergyDrink(*machine);
        } else {
            --nbrWater;
            if (machine) s->MoveWaterDrink(*machine);
        }
        c->RemoveDrink();
        PlayDropSound();
        energy ? s->RemoveFirst() : s->RemoveLast();
        if (c->nbrdrinks == 0) c->SetHasDrinked();
        co_await Wait(kHandOverPause);
    }

    if (energy) {
        // An energy customer counts as served once the assistant has been there, whatever it
        // got; only while a zone is missing does one that got nothing from it stay waiting.
        CustomerController* c = customerRef.Get();
        if (c && (m > 0 || BothZonesActive())) c->SetHasDrinked();
        currentState = State::MOVINGTOSTACK;
        target       = GetDrinkZonePosition();
    } else {
        currentState = State::MOVINGTOWATERSTACK;
        target       = GetWaterZonePosition();
    }
    HeadFor(target);
    SetRun(true);
    if (NavAgent* agent = myAgent.Get()) agent->SetVelocity(Vec3(0.0f));
}

// ---------------------------------------------------------------------------------------------
// Upgrades

void AssisstantController::UpgradeCapacity() { maxStack = kUpgradedCapacity; }

void AssisstantController::ChargeSpeedUpgrade() { stackdelay *= kChargeSpeedScale; }

// ---------------------------------------------------------------------------------------------
// Small helpers

void AssisstantController::Stop() {
    SetRun(false);
    if (NavAgent* agent = myAgent.Get()) agent->SetVelocity(Vec3(0.0f));
}

void AssisstantController::HeadFor(const Vec3& destination) {
    if (NavAgent* agent = myAgent.Get()) agent->SetDestination(destination);
}

void AssisstantController::SetRun(bool run) {
    if (Animator* animator = myAnimator.Get()) animator->SetFlag(flags::run, run);
}

void AssisstantController::SetFill(float amount) {
    if (UiImage* bar = progressBar.Get()) bar->SetFillAmount(amount);
}

// The bar over the assistant's head shows only while it picks up at a supply zone, as the
// runner's does. Without a plate the bar stays as it is.
void AssisstantController::ShowBar(bool shown) {
    if (SceneObject* plate = progressPlate.Get()) plate->SetActive(shown);
}

} // namespace gym
