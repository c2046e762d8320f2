#include "player/PlayerController.h"

#include <algorithm>

#include <glm/gtx/norm.hpp>

#include "core/EventManager.h"
#include "core/Names.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/UiImage.h"
#include "player/StackManager.h"

namespace gym {

namespace {

constexpr const char* kStateNames[] = {"PATROLLING", "STACKING", "STACKINGWATER", "DISTACKING"};

constexpr int32_t kUpgradedCapacity = 5;      // both capacities once the capacity upgrade is bought
constexpr float   kChargeSpeedScale = 0.5f;   // stackdelay factor of the pick-up speed upgrade
constexpr float   kHandOverPause    = 0.2f;   // between two drinks handed to a customer, seconds
constexpr float   kZoneFXLifetime   = 3.0f;   // seconds
constexpr float   kTurnTime         = 0.5f;   // the turn towards the camera on winning, seconds
constexpr float   kStillEpsilon     = 1e-10f; // squared length below which a move counts as none

// Limits of the scene fields: beyond them play breaks (a runner leaving the floor in one
// step, a pick-up that never ends or happens every frame, a stack taller than the screen).
constexpr int32_t kMostCarried        = 100;
constexpr float   kFastestRun         = 100.0f; // units per second
constexpr float   kShortestStackDelay = 0.01f;  // seconds
constexpr float   kLongestStackDelay  = 600.0f; // seconds

void PlayStackSound() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayStackSound();
}

// A drink handed over has a cue of its own, apart from the one of picking up.
void PlayDropSound() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayDropSound();
}

} // namespace

void PlayerController::Describe(FieldVisitor& v) {
    v.Field("zoneFX", zoneFX);
    v.Field("progressBar", progressBar);
    v.Field("maxText", maxText);
    v.Field("progressPlate", progressPlate);
    v.Field("maxStack", maxStack).Min(0).Max(kMostCarried);
    v.Field("maxWaterStack", maxWaterStack).Min(0).Max(kMostCarried);
    v.Field("stack", stack);
    v.Field("joystick", joystick);
    v.Field("speedMover", speedMover).Min(0.0f).Max(kFastestRun);
    v.Field("stackdelay", stackdelay).Min(kShortestStackDelay).Max(kLongestStackDelay);
    v.State("animatorPlayer", animatorPlayer);
    v.State("player", player);
    v.State("lastStackTime", lastStackTime);
    v.State("isLevelFail", isLevelFail);
    v.State("isLevelSuccess", isLevelSuccess);
    v.State("isUpgrading", isUpgrading);
    v.State("currentState", currentState, kStateNames);
    v.State("nbrDrinks", nbrDrinks);
    v.State("nbrWater", nbrWater);
    v.Op<&PlayerController::LevelFail>("LevelFail");
    v.Op<&PlayerController::LevelSuccess>("LevelSuccess");
    v.Op<&PlayerController::HideUpgrade>("HideUpgrade");
    v.Op<&PlayerController::UpgradeCapacity>("UpgradeCapacity");
    v.Op<&PlayerController::ChargeSpeedUpgrade>("ChargeSpeedUpgrade");
}

void PlayerController::Listen(Listeners& l) {
    l.On<&PlayerController::LevelFail>(EventManager::OnLevelFail());
    l.On<&PlayerController::LevelSuccess>(EventManager::OnLevelSuccess());
    l.On<&PlayerController::HideUpgrade>(EventManager::OnHideUpgradeView());
    l.On<&PlayerController::UpgradeCapacity>(EventManager::OnUpgradePlayerCapacity());
    l.On<&PlayerController::ChargeSpeedUpgrade>(EventManager::OnUpgradePlayerChargeSpeed());
}

void PlayerController::OnStart() {
    player         = Object().Get<RigidBody>();
    animatorPlayer = Object().Get<Animator>();
    if (!player)
        Log::Error("PlayerController on \"" + Object().Path() +
                   "\": no RigidBody on the object; the runner cannot move");
    currentState  = State::PATROLLING;
    lastStackTime = static_cast<float>(Time::Now());
    SetFill(0.0f);
    ShowBar(false);
    nbrDrinks = 0;
    nbrWater  = 0;
    if (IsBought(keys::YOURCAPACITY)) {
        maxStack      = kUpgradedCapacity;
        maxWaterStack = kUpgradedCapacity;
    }
    if (IsBought(keys::CHARGESPEED)) stackdelay *= kChargeSpeedScale;
}

// ---------------------------------------------------------------------------------------------
// Movement

void PlayerController::OnPhysicsStep() {
    if (isLevelFail || isLevelSuccess || isUpgrading) return;
    const Joystick* stick = joystick.Get();
    const float     h     = stick ? stick->Horizontal() : 0.0f;
    const float     v     = stick ? stick->Vertical() : 0.0f;

    Vec3        move(h * speedMover, 0.0f, v * speedMover);
    const float length = glm::length(move);
    if (length > speedMover && length > 0.0f) move *= speedMover / length;

    RigidBody* body = player.Get();
    if (glm::length2(move) >= kStillEpsilon) {
        if (body) {
            body->MovePosition(Object().Position() + move * Time::Delta());
            body->MoveRotation(LookRotation(move, kWorldUp));
        }
        SetAnimFlag(flags::run, true);
    } else {
        if (body) body->SetVelocityZero();
        SetAnimFlag(flags::run, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Stacking at the supply zones

void PlayerController::OnFrame() {
    switch (currentState) {
    case State::STACKING: StackDrinks(); break;
    case State::STACKINGWATER: StackWater(); break;
    case State::PATROLLING:
    case State::DISTACKING: break;
    }
}

void PlayerController::StackDrinks() { BeginStep(Step::Energy); }

void PlayerController::StackWater() { BeginStep(Step::Water); }

void PlayerController::BeginStep(Step kind) {
    const bool    energy   = kind == Step::Energy;
    int32_t&      count    = energy ? nbrDrinks : nbrWater;
    const int32_t capacity = energy ? maxStack : maxWaterStack;
    if (!(Time::Now() - static_cast<double>(lastStackTime) > static_cast<double>(stackdelay))) return;
    if (count >= capacity) return;

    lastStackTime = static_cast<float>(Time::Now());
    ++count; // the item counts from the moment its step begins
    m_step                = kind;
    const uint32_t serial = ++m_stepSerial;

    const Ref<PlayerController> self(*this);
    const Ref<UiImage>          bar   = progressBar;
    SceneObject&                owner = bar ? bar->Object() : Object();
    m_stepTween                       = Tweens::Value(owner, 0.0f, 1.0f, stackdelay, [bar](float fill) {
                      if (UiImage* image = bar.Get()) image->SetFillAmount(fill);
                  }).OnComplete([self, kind, serial] {
        if (PlayerController* runner = self.Get()) runner->FinishStep(kind, serial);
    });
}

void PlayerController::FinishStep(Step kind, uint32_t serial) {
    const bool energy = kind == Step::Energy;
    // The next step may have begun earlier in this frame; then that one stays under way.
    if (serial == m_stepSerial) {
        m_step      = Step::None;
        m_stepTween = {};
    }
    if (StackManager* carried = stack.Get()) energy ? carried->AddToStack() : carried->AddWaterToStack();
    PlayStackSound();
    SetFill(0.0f);
    // The count this step brings: a step of the same kind that began in this very frame is
    // counted already but has not arrived.
    const bool    later = serial != m_stepSerial && m_step == kind;
    const int32_t count = (energy ? nbrDrinks : nbrWater) - (later ? 1 : 0);
    if (count == (energy ? maxStack : maxWaterStack)) SetMaxText(true);
}

void PlayerController::AbandonStep() {
    if (const UiImage* bar = progressBar.Get()) Tweens::KillAll(bar->Object());
    m_stepTween.Kill(); // without a bar the step's tween lives on the runner
    // The counted item never arrives: take it back, whatever the bar showed.
    if (m_step == Step::Energy) --nbrDrinks;
    if (m_step == Step::Water) --nbrWater;
    m_step = Step::None;
}

// ---------------------------------------------------------------------------------------------
// Trigger volumes

void PlayerController::OnTriggerEnter(Collider& other) {
    SceneObject& volume = other.Object();
    if (volume.HasTag(tags::DRINKZONE)) {
        currentState = State::STACKING;
        ShowBar(true);
        ShowHelpOnce(keys::IS_DRINK_ARROW_HELP_SHOWN, EventManager::OnHideDrinkZoneArrow());
        SpawnZoneFX(volume);
    }
    if (volume.HasTag(tags::WATERZONE)) {
        ShowHelpOnce(keys::IS_WATER_ARROW_HELP_SHOWN, EventManager::OnHideWaterZoneArrow());
        currentState = State::STACKINGWATER;
        ShowBar(true);
        SpawnZoneFX(volume);
    }
    if (volume.HasTag(tags::WORKOUTZONE)) {
        if (Load(keys::IS_TREADMILL_ARROW_HELP_SHOWN) == 1) EventManager::OnHideTreadmillArrow().Raise();
        if (MachineController* machine = volume.Get<MachineController>())
            StartSequence(*this, DistackDrinks(*machine));
    }
    if (volume.HasTag(tags::UPGRADEZONE)) {
        ShowHelpOnce(keys::IS_UPGRADE_ARROW_HELP_SHOWN, EventManager::OnHideUpgradeZoneArrow());
        SpawnZoneFX(volume);
        isUpgrading = true;
        EventManager::OnShowUpgradeView().Raise();
        if (RigidBody* body = player.Get()) body->SetVelocityZero();
        SetAnimFlag(flags::run, false);
    }
}

void PlayerController::OnTriggerLeave(Collider& other) {
    const SceneObject& volume = other.Object();
    if (!volume.HasTag(tags::DRINKZONE) && !volume.HasTag(tags::WATERZONE)) return;
    currentState = State::PATROLLING;
    AbandonStep();
    SetFill(0.0f);
    SetMaxText(false);
    ShowBar(false);
    ShowHelpOnce(keys::IS_TREADMILL_ARROW_HELP_SHOWN, EventManager::OnShowTreadmillArrow());
}

void PlayerController::SpawnZoneFX(const SceneObject& volume) {
    const Template* source = zoneFX.Get();
    if (!source) return;
    const Vec3   at = volume.Position();
    SceneObject& fx =
        Instantiate(*source, Vec3(at.x, 0.0f, at.z), FromEulerDegrees(Vec3(-90.0f, 0.0f, 0.0f)));
    Destroy(fx, kZoneFXLifetime);
}

// ---------------------------------------------------------------------------------------------
// Hand-over at a machine

Sequence PlayerController::DistackDrinks(MachineController& machine) {
    // Nothing here outlives a wait but handles: the machine, the customer or the stack may go.
    const Ref<MachineController> machineRef(machine);
    SceneObject*                 customerObject = machine.currentcustomer.Get();
    CustomerController* customer = customerObject ? customerObject->Get<CustomerController>() : nullptr;
    if (!customer || !customer->IsInPlace() || customer->HasDrinked()) co_return;
    const Ref<CustomerController> customerRef(customer);
    const StackManager*           carried = stack.Get();
    if (!carried) co_return;

    const bool energy = customer->drinktype == CustomerController::DrinkType::ENERGY;
    const bool water  = customer->drinktype == CustomerController::DrinkType::WATER;
    if (!energy && !water) co_return;
    const int32_t n = std::min(customer->nbrdrinks, energy ? carried->nbrenergy : carried->nbrwater);

    for (int32_t i = 0; i < n; ++i) {
        MachineController*  m = machineRef.Get();
        CustomerController* c = customerRef.Get();
        StackManager*       s = stack.Get();
        if (!m || !c || !s) co_return;
        // An overlapping hand-over at the same machine may have served the customer or emptied
        // the stack in the meantime: then this drink is not handed over.
        if (c->nbrdrinks <= 0 || c->HasDrinked() || (energy ? s->nbrenergy : s->nbrwater) <= 0) continue;

        if (energy) {
            --nbrDrinks;
            s->MoveEnergyDrink(*m);
        } else {
            --nbrWater;
            s->MoveWaterDrink(*m);
        }
        c->RemoveDrink();
        PlayDropSound();
        energy ? s->RemoveFirst() : s->RemoveLast();
        if (c->nbrdrinks == 0) c->SetHasDrinked();
        co_await Wait(kHandOverPause);
    }
}

// ---------------------------------------------------------------------------------------------
// Level end and upgrades

void PlayerController::LevelFail() {
    isLevelFail = true;
    SetAnimFlag(flags::run, false);
    SetAnimFlag(flags::sad, true);
}

void PlayerController::LevelSuccess() {
    isLevelSuccess = true;
    Tweens::Rotate(Object(), Vec3(0.0f, 180.0f, 0.0f), kTurnTime);
    SetAnimFlag(flags::run, false);
    SetAnimFlag(flags::dance, true);
}

void PlayerController::HideUpgrade() { isUpgrading = false; }

void PlayerController::UpgradeCapacity() {
    maxStack      = kUpgradedCapacity;
    maxWaterStack = kUpgradedCapacity;
}

void PlayerController::ChargeSpeedUpgrade() { stackdelay *= kChargeSpeedScale; }

// ---------------------------------------------------------------------------------------------
// Small helpers

void PlayerController::SetAnimFlag(std::string_view flag, bool value) {
    if (Animator* animator = animatorPlayer.Get()) animator->SetFlag(flag, value);
}

void PlayerController::SetFill(float amount) {
    if (UiImage* bar = progressBar.Get()) bar->SetFillAmount(amount);
}

void PlayerController::SetMaxText(bool shown) {
    if (SceneObject* text = maxText.Get()) text->SetActive(shown);
}

// The bar over the runner's head shows only at a supply zone: an empty dark plate over the
// runner everywhere else reads as a glitch. Without a plate the bar stays as it is.
void PlayerController::ShowBar(bool shown) {
    if (SceneObject* plate = progressPlate.Get()) plate->SetActive(shown);
}

} // namespace gym
