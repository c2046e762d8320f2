// The world the staff tests play in: the gym floor (real navigation, the game's templates)
// with supply zones, a treadmill, customers that walk to it and workers made from their
// templates.
#pragma once

#include <set>

#include "../gym/GymFloorFixture.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "player/StackManager.h"
#include "staff/AssisstantController.h"
#include "staff/CashierController.h"

namespace gym::test {

class StaffWorld : public GymFloorTest {
protected:
    StaffWorld() {
        SceneObject& sound = scene->CreateObject("Sound");
        sound.Add<AudioSource>();
        sound.Add<SoundManager>().stackSound = "pickup";
    }

    // A supply zone as the staff see it: a position with a tag.
    SceneObject& AddZone(std::string_view tag, const Vec3& at) {
        SceneObject& zone = scene->CreateObject(std::string(tag));
        zone.SetTag(std::string(tag));
        zone.SetPosition(at);
        return zone;
    }

    AssisstantController& AddAssistant(const Vec3& at, float stackdelay = 1.0f) {
        AssisstantController& a = *Place("Assistant", at).Get<AssisstantController>();
        a.stackdelay            = stackdelay;
        return a;
    }
    CashierController& AddCashier(const Vec3& at) { return *Place("Cashier", at).Get<CashierController>(); }

    // A customer that walks from `from` to `machine` and waits there for `drinks` of `kind`.
    CustomerController& WaitingCustomer(MachineController& machine, int32_t drinks,
                                        CustomerController::DrinkType kind, const Vec3& from = {0, 0, 8}) {
        CustomerController& c = PlaceCustomer("CustomerNormal1", from, machine, {0, 0, 12});
        engine.Step(); // its start-up draws a request: replace it
        c.nbrdrinks      = drinks;
        c.startdrinksnbr = drinks;
        c.drinktype      = kind;
        EXPECT_TRUE(RunUntil([&] { return c.IsInPlace(); }, 10.0))
            << "the customer never reached its machine";
        return c;
    }

    static StackManager& StackOf(const AssisstantController& a) { return *a.Object().Get<StackManager>(); }
    static bool          Running(const Component& worker) {
                 const Animator* animator = worker.Object().Get<Animator>();
                 return animator && animator->GetFlag("run");
    }
    static float Distance(const Component& worker, const Vec3& to) {
        return glm::distance(worker.Object().Position(), to);
    }

    // Each frame, the drinks flying on their own (copies of the item templates at the scene
    // root): from a stack to a machine's slot, or from a slot into a customer's hand.
    void CountFlights() {
        const Template* energy = engine.Templates().Find("EnergyDrink");
        const Template* water  = engine.Templates().Find("WaterBottle");
        for (size_t i = 0; i < scene->RootCount(); ++i) {
            const SceneObject* o = scene->Root(i);
            if (o && !o->IsDestroyed() && (o->SourceTemplate() == energy || o->SourceTemplate() == water))
                flights.insert(o->Id());
        }
    }

    std::set<uint32_t> flights;
};

} // namespace gym::test
