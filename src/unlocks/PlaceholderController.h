// PlaceholderController: the pay-in spot that sells a workout machine. While the runner stands
// in it, one unit of the balance per frame flows into the price (the rest at once on the
// fiftieth tick of a stay, when the balance covers it); at 0 the machine is built in its
// place, the zone walk and the spawner are told, and the spot goes away. It is tagged
// "MACHINEPLACEHOLDER" until paid, so the zone walk can count what is left to buy.
#pragma once

#include "platform/sequence/Sequence.h"
#include "unlocks/PayIn.h"

namespace gym {

class PlaceholderController : public PayInSpot<PlaceholderController> {
public:
    static constexpr std::string_view kTypeName = "PlaceholderController";

    int32_t     price = 0;       ///< the remaining price, counted down as money is paid
    TemplateRef machineTemplate; ///< what is sold

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override; // also shows the spot's help once

    // The paying sequence; the spot starts it itself when the runner enters.
    Sequence PayMoney();

    // Builds what is sold at once, without effect, sound or events: a relaunch found it bought.
    void BuildBought();

private:
    void Complete();
};

} // namespace gym
