// PlayerController: the runner. It turns the joystick into movement each physics step, fills
// the carried stack at supply zones at a fixed rate with a progress bar, hands drinks to the
// waiting customer at a machine, opens the upgrade shop, and reacts to the level's end.
#pragma once

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"
#include "platform/tween/Tween.h"

namespace gym {

class Animator;
class Joystick;
class MachineController;
class RigidBody;
class StackManager;
class UiImage;

class PlayerController : public ComponentOf<PlayerController> {
public:
    static constexpr std::string_view kTypeName = "PlayerController";

    enum class State : int32_t { PATROLLING, STACKING, STACKINGWATER, DISTACKING };

    TemplateRef       zoneFX;            ///< spawned on entering a supply or upgrade zone
    Ref<UiImage>      progressBar;       ///< stacking progress, fill amount 0..1
    Ref<SceneObject>  maxText;           ///< the full-capacity label
    Ref<SceneObject>  progressPlate;     ///< the bar's own canvas, shown only at a supply zone
    int32_t           maxStack      = 3; ///< energy-drink capacity
    int32_t           maxWaterStack = 3; ///< water-bottle capacity
    Ref<StackManager> stack;             ///< the visible carried stack
    Ref<Joystick>     joystick;          ///< movement input
    float             speedMover = 4.0f; ///< running speed at full deflection, units per second
    float             stackdelay = 5.0f; ///< time to pick up one item, seconds

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    void     StackDrinks();
    void     StackWater();
    Sequence DistackDrinks(MachineController& machine);
    void     LevelFail();
    void     LevelSuccess();
    void     HideUpgrade();
    void     UpgradeCapacity();
    void     ChargeSpeedUpgrade();

    State   CurrentState() const { return currentState; }
    int32_t NbrDrinks() const { return nbrDrinks; }
    int32_t NbrWater() const { return nbrWater; }
    bool    IsUpgrading() const { return isUpgrading; }

private:
    enum class Step : uint8_t { None, Energy, Water }; // the kind of item being picked up

    void BeginStep(Step kind);
    void FinishStep(Step kind, uint32_t serial);
    void AbandonStep();
    void SpawnZoneFX(const SceneObject& volume);
    void SetAnimFlag(std::string_view flag, bool value);
    void SetFill(float amount);
    void SetMaxText(bool shown);
    void ShowBar(bool shown);

    Ref<Animator>  animatorPlayer;
    Ref<RigidBody> player;
    float          lastStackTime  = 0.0f;
    bool           isLevelFail    = false;
    bool           isLevelSuccess = false;
    bool           isUpgrading    = false;
    State          currentState   = State::PATROLLING;
    int32_t        nbrDrinks      = 0;
    int32_t        nbrWater       = 0;
    Step           m_step         = Step::None; // a stacking step is under way (its item is counted)
    uint32_t       m_stepSerial   = 0;          // numbers the steps, so a late completion is told apart
    TweenHandle    m_stepTween;                 // the running step's bar fill
};

} // namespace gym
