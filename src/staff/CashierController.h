// CashierController: a bought cashier. It walks by itself to a workout machine whose payout is
// ready (chosen at random among the ready ones), collects it as the runner would, gives up
// when somebody else claims that payout first, and walks back home when nothing is ready.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class Animator;
class MachineController;
class NavAgent;

class CashierController : public ComponentOf<CashierController> {
public:
    static constexpr std::string_view kTypeName = "CashierController";

    enum class State : int32_t { MOVINGTOMONEY, MOVINGTOSTARTPOS, SETTINGDESTINATION, IDLE };

    void Describe(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    State              CurrentState() const { return currentState; }
    const Vec3&        Target() const { return target; }
    const Vec3&        StartPos() const { return startPos; }
    MachineController* CurrentMachine() const;

private:
    void SetNewDestination();
    bool CheckDestinationReached(const Vec3& destination, float dist) const;
    void Stop();
    void HeadFor(const Vec3& destination);
    void SetRun(bool run);

    Ref<NavAgent>          myAgent;
    Ref<Animator>          myAnimator;
    Vec3                   target{0.0f};
    Vec3                   startPos{0.0f};
    Ref<MachineController> currentMachine;
    State                  currentState = State::SETTINGDESTINATION;

    std::vector<SceneObject*>       m_found; // reused by the search
    std::vector<MachineController*> m_ready; // reused by the choice
};

} // namespace gym
