// StackManager: the drinks a carrier (the runner or an assistant) holds, piled straight up from
// a root point: energy drinks at the bottom, water bottles on top. It adds and removes items,
// sends flying copies to a machine's drink slots, and raises the arms while anything is carried.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class ArmRig;
class MachineController;

class StackManager : public ComponentOf<StackManager> {
public:
    static constexpr std::string_view kTypeName = "StackManager";

    TemplateRef                   waterTemplate;      ///< a water bottle item
    TemplateRef                   drinkTemplate;      ///< an energy drink item
    Ref<SceneObject>              stackRoot;          ///< base of the pile; parent of every item
    TemplateRef                   vanishFX;           ///< shown where an item is removed; may be unset
    Ref<ArmRig>                   rig;                ///< raises the arms while carrying
    std::vector<Ref<SceneObject>> drinkStack;         ///< the carried items, bottom first
    float                         drinkHeight = 0.5f; ///< distance between items, world units
    int32_t                       nbrwater    = 0;    ///< water bottles in the pile
    int32_t                       nbrenergy   = 0;    ///< energy drinks in the pile

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    void    AddToStack();
    void    AddWaterToStack();
    void    RemoveFirst();
    void    RemoveLast();
    void    MoveEnergyDrink(MachineController& machine);
    void    MoveWaterDrink(MachineController& machine);
    int32_t GetStackCount() const { return static_cast<int32_t>(drinkStack.size()); }

private:
    void VanishFX(const Vec3& pos);
    void SetRigWeight(float weight);

    SceneObject& Root() const;                 // stackRoot, or the carrier itself without one
    Vec3         PlaceOf(int32_t index) const; // world position for an item at list position `index`
    SceneObject* NewItem(const TemplateRef& item, const Vec3& position);
    void         Discard(const Ref<SceneObject>& item, int32_t index);
    void         Launch(const TemplateRef& item, float height, MachineController& machine, bool water);
};

} // namespace gym
