// CustomerController: a customer. It walks to its machine, asks for drinks, takes the drinks
// handed over, works out with the machine's equipment while its body changes, dances, puts out
// its payment at the machine and walks out through the exit, where it is removed.
//
// The record part (kind, drink request, service flags, current machine) is what the machines,
// the runner and the assistants read and call.
#pragma once

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class MachineController;
class NavAgent;
class Animator;
class SkinnedMesh;
class UiText;

class CustomerController : public ComponentOf<CustomerController> {
public:
    static constexpr std::string_view kTypeName = "CustomerController";

    enum class CustomerType : int32_t { NORMAL, VIP, BODYBUILDER, FATMAN };
    enum class DrinkType : int32_t { ENERGY, WATER };
    enum class State : int32_t { MOVING, WALKING, DANCING, RUNNING, IDLE };
    enum class Destination : int32_t { WORKOUTMACHINE, CASHIER, OUTSIDE };

    // Record.
    Ref<UiText>  nbrdrinksText;      ///< shows nbrdrinks on the request label
    int32_t      nbrdrinks      = 1; ///< drinks still wanted
    CustomerType customertype   = CustomerType::NORMAL;
    DrinkType    drinktype      = DrinkType::ENERGY;
    int32_t      startdrinksnbr = 1; ///< drinks wanted at the start, 1 to 3

    // Behaviour.
    Ref<SceneObject> target;              ///< the machine's workoutpos, set by the spawner
    Ref<SceneObject> cashier;             ///< the exit point, set by the spawner
    Ref<SceneObject> vipcanvas;           ///< VIP badge
    Ref<SceneObject> colacanvas;          ///< drink-request label
    Ref<SceneObject> colabottle;          ///< energy drink in the hand
    Ref<SceneObject> kettlebell;          ///< kettlebell in the hands
    Ref<SceneObject> dumbell1;            ///< may be absent
    Ref<SceneObject> dumbell2;            ///< may be absent
    Ref<SceneObject> barbell;             ///< may be absent
    Ref<SceneObject> energyimage;         ///< energy icon on the request label
    Ref<SceneObject> waterimage;          ///< water icon on the request label
    Ref<SceneObject> waterbottle;         ///< water bottle in the hand
    float            slimtime = 5.0f;     ///< length of the body-change tweens, seconds
    TemplateRef      waterTemplate;       ///< flying water bottle
    TemplateRef      drinkTemplate;       ///< flying energy drink
    Ref<SkinnedMesh> skinnedMeshRenderer; ///< the body; blend shape 0 and its parent's scale change

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnFrame() override;

    // Record operations.
    bool               HasDrinked() const { return hasDrinked; }
    bool               IsInPlace() const { return isInPlace; }
    void               RemoveDrink();
    void               SetCurrentMachine(MachineController* machine);
    MachineController* GetCurrentMachine() const;

    void SetHasDrinked();
    void MoveEnergyDrink(MachineController& machine, int32_t index);
    void MoveWaterDrink(MachineController& machine, int32_t index);
    void HideBottle(); ///< called by the workout animation
    // The props a customer holds during a workout, by the names machines use for them.
    static bool IsHeldProp(std::string_view name);
    State       CurrentState() const { return currentState; }
    Destination CurrentDestination() const { return currentDestination; }

private:
    void     MoveOut(); ///< called by the dance animation
    Sequence HideCurrentMachineDrinks();
    void     Move();
    bool     CheckDestinationReached(const Vec3& destination) const;
    void     Arrive(SceneObject& spot);
    void     FaceMachine(const MachineController& machine);
    void     FinishWorkout(MachineController* machine); ///< the body change is over
    void     GrowBody();                                ///< scales the body up at the dumbbells
    void     FlyToHand(const SceneObject* slot, const TemplateRef& item, const Ref<SceneObject>& hand);
    void     ShowHeldProps(const MachineController& machine);
    void     HideHeldProps();
    void     SetFlag(std::string_view flag);
    void     ShowCount();

    Ref<MachineController> currentmachine;
    bool                   hasDrinked = false;
    bool                   isInPlace  = false;
    Ref<NavAgent>          myAgent;
    Ref<Animator>          myAnimator;
    State                  currentState = State::MOVING;
    Ref<MachineController> machinectrl;
    Destination            currentDestination = Destination::WORKOUTMACHINE;
};

} // namespace gym
