// FridgePlaceholderController: the pay-in spot that sells a fridge. It takes money like the
// machine spot (one unit per frame, the rest at once on the fiftieth tick when the balance
// covers it); at 0 the fridge is built upright where the spot was and the zone walk is told.
// It is tagged "MACHINEPLACEHOLDER" until paid.
#pragma once

#include "platform/sequence/Sequence.h"
#include "unlocks/PayIn.h"

namespace gym {

class FridgePlaceholderController : public PayInSpot<FridgePlaceholderController> {
public:
    static constexpr std::string_view kTypeName = "FridgePlaceholderController";

    int32_t     price = 0;       ///< the remaining price, counted down as money is paid
    TemplateRef machineTemplate; ///< the fridge

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    // The paying sequence; the spot starts it itself when the runner enters.
    Sequence PayMoney();

    // Builds what is sold at once, without effect, sound or events: a relaunch found it bought.
    void BuildBought();

private:
    void Complete();
};

} // namespace gym
