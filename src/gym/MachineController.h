// MachineController: a workout machine. It shows the drinks handed to its customer in its
// drink slots, lends its equipment for the workout, shows the customer's payout as money piles
// and collects them when the runner walks on (or the cashier arrives), then asks for the next
// customer. It sits on the machine's object, tagged "WORKOUTZONE", with the trigger volume.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

enum class MachineType : int32_t { Treadmill, Kettlebell, Dumbell, Backflip, Barbell, Boxing };
inline constexpr const char* kMachineTypeNames[] = {"Treadmill", "Kettlebell", "Dumbell",
                                                    "Backflip",  "Barbell",    "Boxing"};

class MachineController : public ComponentOf<MachineController> {
public:
    static constexpr std::string_view kTypeName = "MachineController";

    Ref<SceneObject>              currentcustomer; ///< the customer working out here, or none
    std::vector<Ref<SceneObject>> money;           ///< ordinary money piles, in display order
    std::vector<Ref<SceneObject>> vipmoney;        ///< extra piles for a VIP customer
    Ref<SceneObject>              workoutpos;      ///< where a customer stands, below this object
    MachineType                   machineType = MachineType::Treadmill;
    std::vector<Ref<SceneObject>> energydrinks;              ///< energy-drink slots, filled in index order
    std::vector<Ref<SceneObject>> waterdrinks;               ///< water-bottle slots, filled in index order
    int32_t                       currentdrinkshowindex = 0; ///< next slot to fill
    int32_t                       currentdrinkhideindex = 0; ///< next slot to empty

    // What the machine means to its customer, as data: the animation flags while waiting and
    // while working out, the machine's own props it lends (hidden for the workout), the
    // customer's props shown meanwhile (by name, see CustomerController::HeldProp), whether
    // the body bulks up instead of slimming down, and whether the first arrivals reveal the
    // supply zones.
    std::string                   waitFlag    = "sad";
    std::string                   workoutFlag = "run";
    std::vector<Ref<SceneObject>> equipment;
    std::vector<std::string>      heldEquipment;
    bool                          bulksBody          = false;
    bool                          revealsSupplyZones = false;

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    // Build the payout sequences; the caller starts them (they run under the caller).
    Sequence ShowMoney();
    Sequence HideMoney();
    bool     IsMoneyShown() const { return isMoneyShown; }
    bool     IsMoneyCollected() const { return isMoneyCollected; }

    // The workout: the machine's equipment goes to the customer and comes back.
    void LendEquipment();
    void TakeBackEquipment();
    void ShowEnergyDrink();
    void ShowWaterDrink();
    void HideEnergyDrink();
    void HideWaterDrink();

private:
    // Empties the slot at currentdrinkhideindex and moves the index on (or back to 0).
    void EmptySlot(const std::vector<Ref<SceneObject>>& slots);

    // Collects the payout for the runner unless another collector has claimed it.
    void CollectForRunner();

    bool    isMoneyShown     = false;
    bool    isMoneyCollected = false;
    bool    isVip            = false;
    int32_t runnersInside    = 0; // runner colliders inside the trigger volume now
};

} // namespace gym
