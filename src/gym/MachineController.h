// MachineController: a workout machine. It shows the drinks handed to its customer in its
// drink slots, lends its equipment for the workout, shows the customer's payout as money piles
// and collects them when the runner walks on (or the cashier arrives), then asks for the next
// customer. It sits on the machine's object, tagged "WORKOUTZONE", with the trigger volume.
#pragma once

#include <vector>

#include "platform/engine/Engine.h"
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
    Ref<SceneObject>              kettlebell;                ///< may be absent
    Ref<SceneObject>              dumbell1;                  ///< may be absent
    Ref<SceneObject>              dumbell2;                  ///< may be absent
    Ref<SceneObject>              barbell;                   ///< may be absent
    std::vector<Ref<SceneObject>> energydrinks;              ///< energy-drink slots, filled in index order
    std::vector<Ref<SceneObject>> waterdrinks;               ///< water-bottle slots, filled in index order
    int32_t                       currentdrinkshowindex = 0; ///< next slot to fill
    int32_t                       currentdrinkhideindex = 0; ///< next slot to empty

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    // Build the payout sequences; the caller starts them (they run under the caller).
    Sequence ShowMoney();
    Sequence HideMoney();
    bool     IsMoneyShown() const { return isMoneyShown; }
    bool     IsMoneyCollected() const { return isMoneyCollected; }

    void HideKettlebell();
    void ShowKettlebell();
    void HideDumbells();
    void ShowDumbells();
    void HideBarbell();
    void ShowBarbell();
    void ShowEnergyDrink();
    void ShowWaterDrink();
    void HideEnergyDrink();
    void HideWaterDrink();

private:
    // Empties the slot at currentdrinkhideindex and moves the index on (or back to 0).
    void EmptySlot(const std::vector<Ref<SceneObject>>& slots);

    bool isMoneyShown     = false;
    bool isMoneyCollected = false;
    bool isVip            = false;
};

} // namespace gym
