// ZonePlaceholderController: the pay-in spot that sells the next zone of the gym. It takes
// money like the machine spot; at 0 it tells the zone walk, which builds the zone where the
// spot's template stands, and the template (the spot's parent) goes away.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/sequence/Sequence.h"
#include "unlocks/PayIn.h"

namespace gym {

class UiText;

class ZonePlaceholderController : public ComponentOf<ZonePlaceholderController> {
public:
    static constexpr std::string_view kTypeName = "ZonePlaceholderController";

    TemplateRef spawnFX;   ///< the burst where the zone appears
    int32_t     price = 0; ///< the remaining price, counted down as money is paid
    Ref<UiText> priceText; ///< shows the remaining price

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

    // The paying sequence; the spot starts it itself when the runner enters.
    Sequence PayMoney();
    bool     IsPlayerInside() const { return stay.isPlayerInside; }

private:
    void Complete();

    payin::Stay stay;
};

} // namespace gym
