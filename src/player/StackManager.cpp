#include "player/StackManager.h"

#include "gym/MachineController.h"
#include "platform/anim/ArmRig.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"

namespace gym {

namespace {

constexpr float  kFlightTime  = 0.2f;  // a handed-over drink's flight to its slot, seconds
constexpr float  kVanishTime  = 0.25f; // lifetime of the removal puff, seconds
constexpr float  kLowestItem  = 0.01f; // drinkHeight limits: items neither merge nor leave the screen
constexpr float  kHighestItem = 10.0f;
constexpr size_t kItemsReady  = 8; // spare copies of each item a carrier adds at start-up
constexpr size_t kPuffsReady  = 2; // and of its removal puff, which lives a quarter second

// The slot at `index`, or none when the index lies outside the array or the slot is absent.
SceneObject* SlotAt(const std::vector<Ref<SceneObject>>& slots, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(index)].Get();
}

void Lift(const Ref<SceneObject>& item, float dy) {
    if (SceneObject* o = item.Get()) o->SetPosition(o->Position() + kWorldUp * dy);
}

} // namespace

void StackManager::Describe(FieldVisitor& v) {
    v.Field("waterTemplate", waterTemplate);
    v.Field("drinkTemplate", drinkTemplate);
    v.Field("stackRoot", stackRoot);
    v.Field("vanishFX", vanishFX);
    v.Field("rig", rig);
    v.Field("drinkHeight", drinkHeight).Min(kLowestItem).Max(kHighestItem);
    v.State("drinkStack", drinkStack);
    v.State("nbrwater", nbrwater);
    v.State("nbrenergy", nbrenergy);
}

void StackManager::OnStart() {
    nbrwater  = 0;
    nbrenergy = 0;
    SetRigWeight(0.0f);
    // Each carrier adds copies of its two items to their templates' spares, enough for a full
    // stack and the ones in flight, and of its removal puff, so that loading and handing over
    // copy nothing afresh.
    for (const TemplateRef* item : {&drinkTemplate, &waterTemplate}) {
        if (const Template* source = item->Get()) source->Reserve(source->SpareCount() + kItemsReady);
    }
    if (const Template* puff = vanishFX.Get()) puff->Reserve(puff->SpareCount() + kPuffsReady);
}

SceneObject& StackManager::Root() const {
    SceneObject* root = stackRoot.Get();
    return root ? *root : Object();
}

Vec3 StackManager::PlaceOf(int32_t index) const {
    if (index > 0 && static_cast<size_t>(index) <= drinkStack.size()) {
        if (const SceneObject* below = drinkStack[static_cast<size_t>(index) - 1].Get()) {
            return below->Position() + kWorldUp * drinkHeight;
        }
    }
    return Root().Position() + kWorldUp * (static_cast<float>(index) * drinkHeight);
}

SceneObject* StackManager::NewItem(const TemplateRef& item, const Vec3& position) {
    const Template* source = item.Get();
    if (!source) return nullptr;
    return &Instantiate(*source, position, source->Root().LocalRotation(), &Root());
}

void StackManager::AddToStack() {
    const int32_t at    = nbrenergy;
    SceneObject*  drink = NewItem(drinkTemplate, PlaceOf(at));
    if (!drink) return;
    SetRigWeight(1.0f);
    drinkStack.insert(drinkStack.begin() + at, Ref<SceneObject>(drink));
    ++nbrenergy;
    // The water bottles sit on the energy segment: each moves up one place.
    for (size_t i = static_cast<size_t>(nbrenergy); i < drinkStack.size(); ++i)
        Lift(drinkStack[i], drinkHeight);
}

void StackManager::AddWaterToStack() {
    SceneObject* water = NewItem(waterTemplate, PlaceOf(GetStackCount()));
    if (!water) return;
    SetRigWeight(1.0f);
    drinkStack.emplace_back(water);
    ++nbrwater;
}

void StackManager::RemoveLast() {
    if (nbrwater < 1 || drinkStack.empty()) return;
    const Ref<SceneObject> top = drinkStack.back();
    drinkStack.pop_back();
    --nbrwater;
    Discard(top, static_cast<int32_t>(drinkStack.size()));
    if (drinkStack.empty()) SetRigWeight(0.0f);
}

void StackManager::RemoveFirst() {
    if (nbrenergy < 1 || drinkStack.empty()) return;
    const Ref<SceneObject> bottom = drinkStack.front();
    drinkStack.erase(drinkStack.begin());
    --nbrenergy;
    Discard(bottom, 0);
    if (drinkStack.empty()) SetRigWeight(0.0f);
    // The pile closes the gap at its bottom.
    for (const Ref<SceneObject>& item : drinkStack) Lift(item, -drinkHeight);
}

void StackManager::Discard(const Ref<SceneObject>& item, int32_t index) {
    SceneObject* o = item.Get();
    VanishFX(o ? o->Position() : Root().Position() + kWorldUp * (static_cast<float>(index) * drinkHeight));
    if (o) Destroy(*o);
}

void StackManager::VanishFX(const Vec3& pos) {
    const Template* source = vanishFX.Get();
    if (!source) return;
    SceneObject& puff = Instantiate(*source, pos, source->Root().LocalRotation(), &Root());
    Destroy(puff, kVanishTime);
}

void StackManager::MoveEnergyDrink(MachineController& machine) {
    const float height = static_cast<float>(nbrenergy - 1) * drinkHeight;
    Launch(drinkTemplate, height, machine, false);
}

void StackManager::MoveWaterDrink(MachineController& machine) {
    const float height = static_cast<float>(GetStackCount() - 1) * drinkHeight;
    Launch(waterTemplate, height, machine, true);
}

void StackManager::Launch(const TemplateRef& item, float height, MachineController& machine, bool water) {
    const Template* source = item.Get();
    // The destination is the slot the machine fills next, as its index stands now; past the
    // end of the slots (overlapping hand-overs) there is no slot and nothing flies.
    const SceneObject* slot =
        SlotAt(water ? machine.waterdrinks : machine.energydrinks, machine.currentdrinkshowindex);
    if (!source || !slot) return;
    SceneObject& copy =
        Instantiate(*source, Root().Position() + kWorldUp * height, source->Root().LocalRotation());
    const Ref<SceneObject>       flying(copy);
    const Ref<MachineController> target(machine);
    Tweens::Move(copy, slot->Position(), kFlightTime).OnComplete([flying, target, water] {
        if (SceneObject* o = flying.Get()) Destroy(*o);
        if (MachineController* m = target.Get()) water ? m->ShowWaterDrink() : m->ShowEnergyDrink();
    });
}

void StackManager::SetRigWeight(float weight) {
    if (ArmRig* arms = rig.Get()) arms->SetWeight(weight);
}

} // namespace gym
