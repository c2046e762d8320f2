// NextLevelPlaceholder: the level's exit, a pay-in spot whose price is the level number times
// 5000. It takes one unit per frame like the other spots, but on the fiftieth tick of a stay
// it takes the whole balance when the balance does not cover the rest. Paid in full, the
// level is won.
#pragma once

#include "platform/sequence/Sequence.h"
#include "unlocks/PayIn.h"

namespace gym {

class NextLevelPlaceholder : public PayInSpot<NextLevelPlaceholder> {
public:
    static constexpr std::string_view kTypeName      = "NextLevelPlaceholder";
    static constexpr int32_t          kPricePerLevel = 5000;

    // priceText shows the thousands and "k" until the first payment, then the remaining price.
    Ref<UiText> levelText; ///< "Level " and the level number

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    // The paying sequence; the spot starts it itself when the runner enters.
    Sequence PayMoney();
    int32_t  Price() const { return price; }

    // The exit's price in `level`: level times 5000, held at the largest 32-bit number.
    static int32_t PriceOf(int32_t level);

private:
    void Complete();

    int32_t price        = 0; // computed at start-up from the level
    int32_t nextlevelnbr = 1; // the level number shown
};

} // namespace gym
