// What the money counter does with a payment, for tests without the in-game view: the
// balance it mirrors into GameManager drops by the amount.
#pragma once

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "platform/scene/Listeners.h"

namespace gym::test {

struct CounterStandIn : ComponentOf<CounterStandIn> {
    static constexpr std::string_view kTypeName = "CounterStandIn";
    void Listen(Listeners& l) override { l.On<&CounterStandIn::Paid>(EventManager::OnPayMoney()); }
    void Paid(int32_t amount) {
        if (GameManager* game = GameManager::Instance()) game->SetBalance(game->GetBalance() - amount);
    }
};

} // namespace gym::test
