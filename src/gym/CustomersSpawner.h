// CustomersSpawner: creates every customer at its own position: one for each machine standing
// at level start, one after another, and one each time a machine asks for the next customer.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class CustomersSpawner : public ComponentOf<CustomersSpawner> {
public:
    static constexpr std::string_view kTypeName = "CustomersSpawner";

    std::vector<TemplateRef> cutomerTemplate;            ///< ordinary customers; at least one
    TemplateRef              vipCutomerTemplate;         ///< the VIP customer
    TemplateRef              bodybuilderCutomerTemplate; ///< for every dumbbell machine
    Ref<SceneObject>         cashier;                    ///< the exit point handed to customers

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;

    void Spawn(SceneObject* machine);
    bool IsVIP() const { return isVIP; }

private:
    Sequence InitCustomers(std::vector<Ref<SceneObject>> machines);
    void     UpgradeVIP();
    void     NewMachine(SceneObject* machine);
    void     ReserveCustomers();

    std::vector<Ref<SceneObject>> activeMachines;
    bool                          isVIP = false;
};

} // namespace gym
