// ZonePlaceholderController: the pay-in spot that sells the next zone of the gym. It takes
// money like the machine spot; at 0 it tells the zone walk, which builds the zone where the
// spot's template stands, and the template (the spot's parent) goes away.
#pragma once

#include "platform/sequence/Sequence.h"
#include "unlocks/PayIn.h"

namespace gym {

class ZonePlaceholderController : public PayInSpot<ZonePlaceholderController> {
public:
    static constexpr std::string_view kTypeName = "ZonePlaceholderController";

    int32_t price = 0; ///< the remaining price, counted down as money is paid

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    // The paying sequence; the spot starts it itself when the runner enters.
    Sequence PayMoney();

private:
    void Complete();
};

} // namespace gym
