/*
 * Checks which customer template the spawner picks, when it sends customers and whether it reacts
 * to events. Draw calls Spawn directly and counts templates, so the chances can be measured
 * without running frames. The start-up test instead runs the engine and times the arrivals, and
 * the last test drives the spawner through EventManager. Where no frame is stepped, the start-up
 * customers stay out of the counts.
 */
#include <map>

#include "GymFloorFixture.h"
#include "core/StoredKeys.h"

namespace gym::test {
namespace {

class Spawning : public GymFloorTest {
protected:
    const Vec3 kSpawnAt{4.0f, 0.0f, 6.0f};
    const Vec3 kExitAt{-6.0f, 0.0f, 6.0f};

    // Sends `draws` customers to `machine` and counts them by template; each is checked for
    // where it starts and where it is sent, then removed.
    std::map<std::string, int> Draw(CustomersSpawner& spawner, MachineController& machine, int draws) {
        std::map<std::string, int> byTemplate;
        for (int i = 0; i < draws; ++i) {
            // Spawn must add exactly one root object. It is the last root, which is how the new
            // customer is found below.
            const size_t roots = scene->RootCount();
            spawner.Spawn(&machine.Object());
            EXPECT_EQ(scene->RootCount(), roots + 1);
            SceneObject&              customer = *scene->Root(scene->RootCount() - 1);
            const CustomerController* record   = customer.Get<CustomerController>();
            EXPECT_EQ(customer.Position(), kSpawnAt);
            EXPECT_EQ(customer.Rotation(), IdentityRotation());
            // No frame has run since Spawn, so the target and the exit must be set inside that
            // call.
            EXPECT_EQ(record->target.Get(), machine.workoutpos.Get());
            EXPECT_EQ(record->cashier.Get(), spawner.cashier.Get());
            ++byTemplate[customer.Name()];
            scene->Destroy(customer);
            // No frame runs in this loop, so destroyed customers are reclaimed here in batches, at
            // i = 99, 199 and so on.
            if (i % 100 == 99) scene->Reclaim();
        }
        return byTemplate;
    }
};

TEST_F(Spawning, ChoosesTheTemplateByMachineAndChance) {
    CustomersSpawner&  spawner   = AddSpawner(kSpawnAt, kExitAt);
    MachineController& dumbbells = PlaceMachine("DumbellMachine", {0, 0, 0});
    MachineController& treadmill = PlaceMachine("Treadmill", {4, 0, 0});
    constexpr int      kDraws    = 1000;

    EXPECT_FALSE(spawner.IsVIP());
    // An exact count: the dumbbell machine gets the bodybuilder on every draw, and the same check
    // after the upgrade shows that VIPs do not replace it.
    EXPECT_EQ(Draw(spawner, dumbbells, 200), (std::map<std::string, int>{{"CustomerBodybuilder", 200}}));
    std::map<std::string, int> before = Draw(spawner, treadmill, kDraws);
    EXPECT_EQ(before.count("CustomerVIP"), 0u) << "no VIP before they are bought";
    EXPECT_EQ(before.count("CustomerBodybuilder"), 0u);
    for (const char* ordinary : {"CustomerNormal1", "CustomerNormal2", "CustomerFatman"}) {
        // Expects 333 give or take 60, about four standard deviations. A template that was never
        // drawn reads as 0 through operator[] and fails here.
        EXPECT_NEAR(before[ordinary], kDraws / 3, 60) << ordinary;
    }

    EventManager::OnUpgradeVIPClient().Raise();
    EXPECT_TRUE(spawner.IsVIP());
    EXPECT_EQ(Draw(spawner, dumbbells, 200), (std::map<std::string, int>{{"CustomerBodybuilder", 200}}));
    std::map<std::string, int> after = Draw(spawner, treadmill, kDraws);
    EXPECT_NEAR(after["CustomerVIP"], kDraws / 5, 45); // about 3.5 standard deviations
    // The four names must add up to all draws, which rules out a bodybuilder at the treadmill.
    EXPECT_EQ(after["CustomerVIP"] + after["CustomerNormal1"] + after["CustomerNormal2"] +
                  after["CustomerFatman"],
              kDraws);
}

TEST_F(Spawning, StartUpSendsOneCustomerPerMachineOneToTwoSecondsApart) {
    // Stored before the spawner starts, because the flag is picked up at start-up.
    Store(keys::VIPCLIENT, 1);
    const std::vector<MachineController*> machines = {&PlaceMachine("Treadmill", {-4, 0, 0}),
                                                      &PlaceMachine("BoxingMachine", {0, 0, 0}),
                                                      &PlaceMachine("BarbellMachine", {4, 0, 0})};
    CustomersSpawner&                     spawner  = AddSpawner(kSpawnAt, kExitAt);
    BuildNavMesh();

    std::vector<double>              arrivals;
    std::vector<CustomerController*> found;
    // The condition never holds, so this runs the full 8 s. Three customers at most 2 s apart need
    // little over 4 s, and the rest would reveal a fourth.
    RunUntil([] { return false; }, 8.0,
             [&] {
                 // Nobody serves the customers, so none leaves and the number found only grows;
                 // each increase is a new arrival.
                 found.clear();
                 FindAllComponents(found);
                 while (arrivals.size() < found.size()) arrivals.push_back(Now());
             });
    EXPECT_TRUE(spawner.IsVIP()) << "bought in an earlier level";
    ASSERT_EQ(found.size(), machines.size());
    EXPECT_NEAR(arrivals[0], kFrame, 1e-6) << "the first at once";
    for (size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 1.0 - 1e-6);
        // A customer is seen on the first frame after its delay ends, hence the extra frame.
        EXPECT_LE(arrivals[i] - arrivals[i - 1], 2.0 + kFrame + 1e-6);
    }
    for (size_t i = 0; i < machines.size(); ++i) {
        EXPECT_EQ(found[i]->target.Get(), machines[i]->workoutpos.Get())
            << "in the order the search found them";
    }
}

TEST_F(Spawning, EachRequestSendsOneCustomerAtOnceWhileActive) {
    CustomersSpawner&  spawner = AddSpawner(kSpawnAt, kExitAt);
    MachineController& machine = PlaceMachine("KettlebellMachine", {0, 0, 0});
    const auto         count   = [] {
        std::vector<CustomerController*> found;
        FindAllComponents(found);
        return found.size();
    };

    EventManager::OnSpawnCustomer().Raise(&machine.Object());
    EXPECT_EQ(count(), 1u) << "created inside the raise";
    // While inactive the spawner must miss both events, the request and the upgrade.
    spawner.Object().SetActive(false);
    EventManager::OnSpawnCustomer().Raise(&machine.Object());
    EventManager::OnUpgradeVIPClient().Raise();
    EXPECT_EQ(count(), 1u);
    EXPECT_FALSE(spawner.IsVIP());
    spawner.Object().SetActive(true);
    EventManager::OnSpawnCustomer().Raise(&machine.Object());
    // Exactly one more: a spawner listening twice after being switched on again would give 3.
    EXPECT_EQ(count(), 2u);
}

} // namespace
} // namespace gym::test
