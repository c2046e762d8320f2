// AssisstantController: a bought assistant. It walks the navigation mesh by itself: it loads a
// full stack of energy drinks at a drink zone and of water bottles at a water zone, picks a
// waiting customer at random, hands over as many drinks of the customer's kind as it wants,
// goes back to a zone of that kind to refill, and waits at its spawn point when nobody waits.
// Its carried drinks are its own StackManager, its pick-up progress a fill bar over its head.
#pragma once

#include <cstdint>
#include <vector>

#include "gym/CustomerController.h"
#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class Animator;
class CustomerController;
class NavAgent;
class StackManager;
class UiImage;

class AssisstantController : public ComponentOf<AssisstantController> {
public:
    static constexpr std::string_view kTypeName = "AssisstantController";

    enum class State : int32_t {
        MOVINGTOSTACK,
        MOVINGTOWATERSTACK,
        MOVINGTOCUSTOMER,
        MOVINGTOSTARTPOS,
        STACKING,
        STACKINGWATER,
        SETTINGDESTINATION,
        IDLE,
        DISTACKING,
    };

    Ref<UiImage>      progressBar;       ///< pick-up progress, fill amount 0..1
    Ref<SceneObject>  progressPlate;     ///< the bar's own canvas, shown only while picking up
    int32_t           maxStack      = 3; ///< most energy drinks carried. [1, 100]
    int32_t           maxWaterStack = 3; ///< most water bottles carried. [1, 100]
    Ref<StackManager> stack;             ///< the assistant's own carried stack
    float             stackdelay = 5.0f; ///< time to pick up one drink or bottle, seconds. [> 0]

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    State               CurrentState() const { return currentState; }
    int32_t             NbrDrinks() const { return nbrDrinks; }
    int32_t             NbrWater() const { return nbrWater; }
    const Vec3&         Target() const { return target; }
    const Vec3&         StartPos() const { return startPos; }
    CustomerController* CurrentCustomer() const;

private:
    enum Kind : uint8_t { kEnergy, kWater };

    Vec3 GetDrinkZonePosition();
    Vec3 GetWaterZonePosition();
    Vec3 ZonePosition(std::string_view tag);
    void WaitForZone(Kind kind);
    bool BothZonesActive() const;
    // It carries drinks of `kind`, or a zone of that kind is active to fetch them from.
    bool     CanServe(CustomerController::DrinkType kind) const;
    void     SetNewDestination();
    void     StackDrinks();
    void     StackWater();
    void     BeginPickUp(Kind kind);
    void     FinishPickUp(Kind kind, uint32_t serial);
    Sequence DistackDrinks();
    void     ArriveAtCustomer(const CustomerController& customer);
    bool     CheckDestinationReached(const Vec3& destination, float dist) const;
    void     UpgradeCapacity();
    void     ChargeSpeedUpgrade();

    void Stop();
    void HeadFor(const Vec3& destination);
    void SetRun(bool run);
    void SetFill(float amount);
    void ShowBar(bool shown);

    Ref<NavAgent>           myAgent;
    Ref<Animator>           myAnimator;
    Vec3                    target{0.0f};
    double                  lastStackTime = 0.0;
    Ref<CustomerController> currentCustomer;
    Vec3                    startPos{0.0f};
    int32_t                 nbrDrinks    = 0;
    int32_t                 nbrWater     = 0;
    State                   currentState = State::MOVINGTOSTACK;

    // The pick-ups under way: each counts its item when it begins and adds it when its bar is
    // full. The serial of the latest pick-up of each kind tells a completion whether a later
    // pick-up of its kind has begun (and is counted already) before it arrived.
    uint32_t                         m_pickSerial       = 0;
    bool                             m_noZone           = false; ///< the zone last looked for had none active
    uint32_t                         m_latest[2]        = {0, 0};
    bool                             m_latestArrived[2] = {true, true};
    std::vector<SceneObject*>        m_found;   // reused by the searches
    std::vector<CustomerController*> m_waiting; // reused by the choice
};

} // namespace gym
