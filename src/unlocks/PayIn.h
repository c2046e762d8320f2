// What the pay-in spots share. Each spot (machine, fridge, zone, exit) is its own component
// derived from PayInSpot, which declares what they all have; the free helpers keep what they
// do alike in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class Collider;
class UiText;
struct StoredKey;

namespace payin {

inline constexpr int32_t kBulkTick       = 50;      // the tick of a stay that may pay the rest at once
inline constexpr double  kTickWait       = 0.00001; // resumes on the next frame: one tick per frame
inline constexpr float   kEffectLifetime = 3.0f;    // seconds the burst stays

// The runner's stay on a spot: whether it is inside, and the paying sequence that runs
// meanwhile (one per spot: each entry starts a new one, each exit stops it).
struct Stay {
    bool           isPlayerInside = false;
    SequenceHandle moneycouroutine;
    std::string    shown = "none"; // "present" while the paying sequence runs
    // What has been paid is kept in the store across a relaunch: the spot's full price, and
    // the key it is kept under (asked at every payment; none: not kept).
    int32_t                           fullPrice = 0;
    std::function<const StoredKey*()> paidKey;

    // At start-up: the spot of `price` takes back what the store says was paid into it
    // before a relaunch; true when something was.
    bool Restore(int32_t& price);

    // Shows the stay as the spot's run-time state.
    void Describe(FieldVisitor& v);
    // The runner came in: paying starts (its first tick at once).
    void Begin(Component& spot, Sequence paying);
    // The runner left: paying stops.
    void End();
    void Stop();
    void Keep(SequenceHandle handle);
};

// A machine or fridge spot keeps what was paid into it under its place in the area being
// built (GameManager::PaidKeyOf, asked at every payment: the spot may move to another place).
void KeepPaidBySpot(Stay& stay, SceneObject& spot);

// The paying sequence of the machine, fridge and zone spots: while the runner stays and the
// balance is above 0, one tick per frame (PayTick); `complete` builds what is sold at 0.
Sequence PayUntilBuilt(int32_t& price, const Ref<UiText>& priceText, Stay& stay,
                       std::function<void()> complete);

// The runner is the object tagged "Player".
bool IsRunner(const Collider& other);
// The balance the payers may spend (GameManager's mirror); 0 without a manager.
int32_t Balance();
// One tick of the ordinary rule: on the bulk tick with a balance that covers the rest, the
// rest at once; otherwise one unit. Lowers `price`, raises OnPayMoney with the amount.
void PayTick(int32_t tick, int32_t balance, int32_t& price, const Stay& stay);
// Lowers `price` by `amount` and raises OnPayMoney(amount). The paid total is stored with the
// balance the HUD stores in answer, in the same save: a kill at any moment keeps both or none.
void Pay(int32_t amount, int32_t& price, const Stay& stay);
// Shows `value` on the label, when the label is there.
void Show(const Ref<UiText>& label, const std::string& value);
// The build burst at `position`, turned -90 degrees about x, gone after three seconds.
void SpawnEffect(const TemplateRef& fx, const Vec3& position);
// The spot's parent (the root of the template holding it), or the spot itself.
SceneObject& ParentOrSelf(SceneObject& spot);

} // namespace payin

// The base of the four pay-in spots: the burst it spawns, the label of its remaining price,
// the runner's stay, and the trigger that starts paying when the runner comes in and stops it
// when the runner leaves. `Spot` supplies its paying sequence, `Sequence PayMoney()`.
template <class Spot>
class PayInSpot : public ComponentOf<Spot> {
public:
    TemplateRef spawnFX;   ///< the burst where what is sold appears
    Ref<UiText> priceText; ///< shows the remaining price

    void OnTriggerEnter(Collider& other) override {
        if (payin::IsRunner(other)) stay.Begin(*this, static_cast<Spot&>(*this).PayMoney());
    }
    void OnTriggerLeave(Collider& other) override {
        if (payin::IsRunner(other)) stay.End();
    }
    bool IsPlayerInside() const { return stay.isPlayerInside; }

protected:
    payin::Stay stay;
};

} // namespace gym
