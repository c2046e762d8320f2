#include "unlocks/PayIn.h"

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UiText.h"

namespace gym::payin {

bool IsRunner(const Collider& other) { return other.Object().HasTag("Player"); }

int32_t Balance() {
    const GameManager* game = GameManager::Instance();
    return game ? game->GetBalance() : 0;
}

void Pay(int32_t amount, int32_t& price) {
    price -= amount;
    EventManager::OnPayMoney().Raise(amount);
}

void PayTick(int32_t tick, int32_t balance, int32_t& price) {
    Pay(tick == kBulkTick && balance >= price ? price : 1, price);
}

void Show(const Ref<UiText>& label, const std::string& value) {
    if (UiText* text = label.Get()) text->SetText(value);
}

void SpawnEffect(const TemplateRef& fx, const Vec3& position) {
    const Template* burst = fx.Get();
    if (!burst) return;
    SceneObject& effect = Instantiate(*burst, position, FromEulerDegrees({-90.0f, 0.0f, 0.0f}));
    Destroy(effect, kEffectLifetime);
}

SceneObject& ParentOrSelf(SceneObject& spot) { return spot.Parent() ? *spot.Parent() : spot; }

} // namespace gym::payin
