// The levels as they grow: every spot of a level paid in turn by the runner, through the real
// templates, until the exit is paid; and the relaunch at every stored zone count.
#include <map>

#include <gtest/gtest.h>

#include "CounterStandIn.h"
#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/UiText.h"
#include "ui/InGameViewManager.h"
#include "unlocks/FridgePlaceholderController.h"
#include "unlocks/NextLevelPlaceholder.h"
#include "unlocks/PlaceholderController.h"
#include "unlocks/ZonePlaceholderController.h"

namespace gym::test {
namespace {

class ZoneGrowth : public ::testing::Test {
protected:
    ZoneGrowth() {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
        Random::Seed(11);
        // The tutorial has been played: the first machine spot is not held back for it.
        StoredSettings::Set("IS_PLACEHOLDER_HELP_SHOWN", 1);
        std::string error;
        loaded    = host.LoadAssets(GameHost::SourceAssets(), error);
        loadError = error;
        EventObserver::Set([this](std::string_view name, const EventPayload&) {
            if (name == "OnLevelSuccess") ++wins;
        });
    }
    ~ZoneGrowth() override {
        EventObserver::Clear();
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }
    void SetUp() override { ASSERT_TRUE(loaded) << loadError; }

    Engine&      Eng() { return host.GetEngine(); }
    Scene&       Current() { return *Eng().CurrentScene(); }
    GameManager& Manager() { return *GameManager::Instance(); }

    void Open(int level) {
        StoredSettings::Set("CURRENT_LEVEL", level);
        ASSERT_TRUE(Eng().LoadSceneNow("Level" + std::to_string(level))) << Eng().LastLoadError();
        Current().CreateObject("Counter").Add<CounterStandIn>();
        Eng().Step();
        std::vector<SceneObject*> found;
        FindAllWithTag("Player", found);
        ASSERT_EQ(found.size(), 1u);
        runner = found[0];
        home   = runner->Position();
    }

    // The runner steps onto the spot with money enough and stays until it is gone.
    bool Buy(SceneObject& spot) {
        const Ref<SceneObject> held(spot);
        Manager().SetBalance(1000000);
        Teleport(*runner, spot.Position());
        for (int i = 0; i < 240 && held && !held->IsDestroyed() && held->ActiveInHierarchy(); ++i)
            Eng().Step();
        const bool bought = !held || held->IsDestroyed() || !held->ActiveInHierarchy();
        Teleport(*runner, home);
        Eng().Step();
        Eng().Step();
        return bought;
    }
    // The next thing to pay: a machine or fridge spot, else the zone spot, else the exit.
    SceneObject* NextSpot() {
        std::vector<SceneObject*> tagged;
        FindAllWithTag("MACHINEPLACEHOLDER", tagged);
        if (!tagged.empty()) return tagged.front();
        if (auto* zone = FindComponent<ZonePlaceholderController>()) return &zone->Object();
        if (auto* exit = FindComponent<NextLevelPlaceholder>()) return &exit->Object();
        return nullptr;
    }
    // Every pay-in spot standing now (machine, fridge, zone, exit), by id, with its trigger.
    std::map<uint32_t, const Collider*> Spots() {
        std::map<uint32_t, const Collider*> out;
        Current().ForEachObject([&](SceneObject& o) {
            if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
            if (!o.Get<PlaceholderController>() && !o.Get<FridgePlaceholderController>() &&
                !o.Get<ZonePlaceholderController>() && !o.Get<NextLevelPlaceholder>())
                return;
            if (const Collider* trigger = o.Get<Collider>()) out[o.Id()] = trigger;
        });
        return out;
    }
    // Pays every spot until the exit has been paid; the spots bought, in order, by name. A
    // spot that a purchase places must lie out of reach of a runner still standing anywhere
    // on the spot it paid: each one that does not is noted in `overlaps`.
    std::vector<std::string> PlayToTheExit() {
        std::vector<std::string> bought;
        const SceneObject*       player = FindWithTag("Player");
        const float reach = player && player->Get<Collider>() ? player->Get<Collider>()->radius : 0.0f;
        while (wins == 0 && bought.size() < 200) {
            SceneObject* spot = NextSpot();
            if (!spot) break;
            const bool isExit = spot->Get<NextLevelPlaceholder>() != nullptr;
            bought.push_back(spot->Parent() ? spot->Parent()->Name() : spot->Name());
            const auto before = Spots();
            const Aabb paidOn = spot->Get<Collider>()->WorldShapeNow().Bounds().Expanded(reach);
            EXPECT_TRUE(Buy(*spot)) << bought.back();
            if (isExit) break;
            for (const auto& [id, trigger] : Spots()) {
                if (before.count(id) || !trigger->WorldShapeNow().Bounds().Overlaps(paidOn)) continue;
                const Vec3 at = trigger->Object().Position();
                overlaps.push_back(trigger->Object().Path() + " at (" + std::to_string(at.x) + ", " +
                                   std::to_string(at.z) + "), placed by " + bought.back());
            }
        }
        return bought;
    }
    int ErrorLines() const {
        int n = 0;
        for (const LogLine& line : log.Lines()) n += line.level == LogLevel::Error ? 1 : 0;
        return n;
    }
    // The zone pieces standing now, in scene order, by name and z.
    std::vector<std::pair<std::string, float>> Pieces() {
        std::vector<std::pair<std::string, float>> out;
        for (size_t i = 0; i < Current().RootCount(); ++i) {
            SceneObject* o = Current().Root(i);
            if (o->Name().rfind("Zone", 0) == 0 && !o->IsDestroyed())
                out.emplace_back(o->Name(), o->Position().z);
        }
        return out;
    }

    LogCapture               log;
    MemorySettingsStore      store;
    GameHost                 host;
    bool                     loaded = false;
    std::string              loadError;
    SceneObject*             runner = nullptr;
    Vec3                     home{0.0f};
    int                      wins = 0;
    std::vector<std::string> overlaps;
};

class EveryLevel : public ZoneGrowth, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, GrowsZoneByZoneToItsExitAndIsWon) {
    const int level = GetParam();
    Open(level);
    const int32_t                  zones  = Manager().maxnbractivatedzones;
    const std::vector<std::string> bought = PlayToTheExit();
    ASSERT_FALSE(bought.empty());
    EXPECT_EQ(bought.back(), "ExitPlaceholder");
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(overlaps, std::vector<std::string>{})
        << "a spot placed where the runner that paid for it stands";
    int zoneSpots = 0;
    for (const std::string& name : bought)
        zoneSpots += name.find("Placeholder") != std::string::npos && name.rfind("Zone", 0) == 0;
    EXPECT_EQ(zoneSpots, zones);
    EXPECT_EQ(StoredSettings::Get("CURRENT_LEVEL", 1), level + 1);
    EXPECT_EQ(ErrorLines(), 0) << "no missing template, no bad data";
    // Every machine bought stands and is sent customers; none is still for sale.
    std::vector<SceneObject*> machines, left;
    FindAllWithTag("WORKOUTZONE", machines);
    FindAllWithTag("MACHINEPLACEHOLDER", left);
    EXPECT_GE(machines.size(), static_cast<size_t>(2 * zones + 2));
    EXPECT_TRUE(left.empty());
}

// The walk of every level: the first kind has two regular pieces, every later kind begins with
// its head piece (with the fridge it sells) and has two regular pieces after it, so the exit comes
// after 2, 5, 8 ... zones.
TEST_P(EveryLevel, WalksItsKindsWithHeadPiecesAndTheirFridges) {
    const int level = GetParam();
    Open(level);
    const GameManager& gm    = Manager();
    const int32_t      zones = gm.maxnbractivatedzones;
    EXPECT_EQ(gm.maxsamezone, 3);
    ASSERT_EQ(zones % 3, 2) << "the exit is placed only as a kind is completed";
    const size_t kinds = gm.zonesTemplates.size();
    ASSERT_GE(kinds, static_cast<size_t>(zones / 3 + 1)) << "a kind for every head the walk reaches";
    auto name = [](const TemplateRef& t) { return t.Get() ? t.Get()->Name() : std::string("(none)"); };
    std::vector<std::pair<std::string, float>> expected;
    float                                      z = 0.0f;
    for (int32_t i = 0; i < zones; ++i) {
        if (i < 2) {
            z -= i == 0 ? 7.5f : 5.0f;
            expected.emplace_back(name(gm.zonesTemplates[0]), z);
        } else {
            const size_t kind = static_cast<size_t>(1 + (i - 2) / 3) % kinds;
            const bool   head = (i - 2) % 3 == 0;
            z -= head || (i - 2) % 3 == 1 ? 7.5f : 5.0f; // a head steps 5 + 2.5 back, the piece after it 7.5
            expected.emplace_back(name(head ? gm.zonesHeadsTemplates[kind] : gm.zonesTemplates[kind]), z);
        }
    }
    auto supplies = [this] {
        int n = 0;
        for (size_t i = 0; i < Current().RootCount(); ++i) {
            const SceneObject* o = Current().Root(i);
            n += !o->IsDestroyed() && (o->Tag() == "DRINKZONE" || o->Tag() == "WATERZONE");
        }
        return n;
    };
    const int                      suppliesAtStart = supplies();
    const std::vector<std::string> bought          = PlayToTheExit();
    ASSERT_FALSE(bought.empty());
    EXPECT_EQ(bought.back(), "ExitPlaceholder");
    EXPECT_EQ(Pieces(), expected);
    const int heads     = zones / 3;
    int       headSpots = 0; // the spots bought inside head pieces
    for (const std::string& spot : bought) headSpots += spot.find("Head") != std::string::npos;
    EXPECT_EQ(supplies() - suppliesAtStart, heads) << "every head piece brings its fridge";
    EXPECT_EQ(headSpots, 3 * heads) << "a head piece sells a fridge and two machines";
    if (level >= 3) {
        EXPECT_GE(heads, 1) << "every level after the first two has a head piece";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, 11));

// A relaunch at every count the walk can store brings back the same pieces as buying them did
// (built, but the last one's machines for sale again), and the walk goes on to the exit.
TEST_F(ZoneGrowth, RelaunchAtEveryStoredCountRebuildsThePiecesAndReachesTheExit) {
    for (int level : {1, 2}) {
        Open(level);
        const int32_t zones = Manager().maxnbractivatedzones;
        // The pieces as play places them, after each zone bought.
        std::vector<std::vector<std::pair<std::string, float>>> played{Pieces()};
        for (SceneObject* spot = NextSpot(); spot && !spot->Get<NextLevelPlaceholder>(); spot = NextSpot()) {
            const bool zone = spot->Get<ZonePlaceholderController>() != nullptr;
            ASSERT_TRUE(Buy(*spot));
            if (zone) played.push_back(Pieces());
        }
        ASSERT_EQ(played.size(), static_cast<size_t>(zones + 1));

        for (int32_t count = 0; count <= zones; ++count) {
            SCOPED_TRACE("level " + std::to_string(level) + ", stored count " + std::to_string(count));
            wins = 0;
            // A store with the count alone (as a version that kept nothing else wrote it).
            StoredSettings::Set("ACTIVATED_ZONES", count);
            StoredSettings::Set("BOUGHT_SPOTS", 0);
            Open(level);
            std::vector<std::pair<std::string, float>> expected = played[static_cast<size_t>(count)];
            for (size_t i = 0; i + 1 < expected.size(); ++i) {
                expected[i].first += "Full"; // earlier pieces come back built
            }
            EXPECT_EQ(Pieces(), expected);
            SceneObject* first = Current().FindRoot("FirstMachineSpot");
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->ActiveSelf(), count == 0);
            EXPECT_EQ(Current().FindRoot("FirstMachine")->ActiveSelf(), count >= 1);
            const std::vector<std::string> bought = PlayToTheExit();
            ASSERT_FALSE(bought.empty());
            EXPECT_EQ(bought.back(), "ExitPlaceholder");
            EXPECT_EQ(wins, 1);
            EXPECT_EQ(Manager().nbractivatedzones, 0) << "won: the count starts again";
        }
    }
    EXPECT_EQ(ErrorLines(), 0);
}

// A relaunch keeps every machine bought in the zone being built and what was paid into the
// spots still open, the exit's included; the balance is what is left after those payments.
class PaidWork : public ZoneGrowth {
protected:
    // The level as launched and started by the first tap: the real HUD holds the balance.
    void Launch(int level) {
        StoredSettings::Set("CURRENT_LEVEL", level);
        ASSERT_TRUE(Eng().LoadSceneNow("Level" + std::to_string(level))) << Eng().LastLoadError();
        Eng().Step();
        EventManager::OnGameStart().Raise();
        Eng().Step();
        runner = FindWithTag("Player");
        ASSERT_NE(runner, nullptr);
        home = runner->Position();
    }
    // The runner stands on the spot for `frames` frames, then walks off.
    void Stand(SceneObject& spot, int frames) {
        Teleport(*runner, spot.Position());
        Eng().Advance(frames);
        Teleport(*runner, home);
        Eng().Advance(2);
    }
    int32_t     Hud() { return FindComponent<InGameViewManager>()->Balance(); }
    static bool MachineAt(const Vec3& at) {
        std::vector<SceneObject*> machines;
        FindAllWithTag("WORKOUTZONE", machines);
        for (const SceneObject* m : machines) {
            if (glm::distance(m->Position(), at) < 1e-3f) return true;
        }
        return false;
    }
};

TEST_F(PaidWork, ARelaunchKeepsTheMachinesBoughtAndWhatWasPaidInTheZoneBeingBuilt) {
    StoredSettings::Set("BALANCE", 20000);
    Launch(1);
    while (Manager().nbractivatedzones < Manager().maxnbractivatedzones) {
        SceneObject* spot = NextSpot();
        ASSERT_NE(spot, nullptr);
        ASSERT_TRUE(Buy(*spot));
    }
    // The last zone: its first machine bought, the second paid in part.
    std::vector<SceneObject*> open;
    FindAllWithTag("MACHINEPLACEHOLDER", open);
    ASSERT_EQ(open.size(), 2u);
    const Vec3    boughtAt = open[0]->Position(), partAt = open[1]->Position();
    auto&         part = *open[1]->Get<PlaceholderController>();
    const int32_t full = part.price;
    ASSERT_TRUE(Buy(*open[0]));
    Stand(*open[1], 30);
    const int32_t paid    = full - part.price;
    const int32_t balance = Hud();
    ASSERT_GT(paid, 20);
    ASSERT_LT(paid, full);

    Launch(1); // the relaunch
    EXPECT_EQ(Manager().nbractivatedzones, Manager().maxnbractivatedzones);
    EXPECT_TRUE(MachineAt(boughtAt)) << "the machine bought in the last zone is back";
    FindAllWithTag("MACHINEPLACEHOLDER", open);
    ASSERT_EQ(open.size(), 1u) << "only the spot still open is for sale";
    EXPECT_LT(glm::distance(open[0]->Position(), partAt), 1e-3f);
    auto& again = *open[0]->Get<PlaceholderController>();
    EXPECT_EQ(again.price, full - paid);
    EXPECT_EQ(again.priceText->text, std::to_string(full - paid));
    EXPECT_EQ(Hud(), balance);
    EXPECT_EQ(FindComponent<NextLevelPlaceholder>(), nullptr);

    // Bought: the exit comes; paid in part, then the relaunch.
    ASSERT_TRUE(Buy(*open[0]));
    auto* exit = FindComponent<NextLevelPlaceholder>();
    ASSERT_NE(exit, nullptr);
    const int32_t exitPrice = exit->Price();
    Stand(exit->Object(), 40);
    const int32_t exitPaid = exitPrice - exit->Price();
    const int32_t left     = Hud();
    ASSERT_GT(exitPaid, 30);

    Launch(1);
    EXPECT_TRUE(MachineAt(boughtAt));
    EXPECT_TRUE(MachineAt(partAt));
    FindAllWithTag("MACHINEPLACEHOLDER", open);
    EXPECT_TRUE(open.empty());
    exit = FindComponent<NextLevelPlaceholder>();
    ASSERT_NE(exit, nullptr) << "the exit stood there: it is back";
    EXPECT_EQ(exit->Price(), exitPrice - exitPaid);
    EXPECT_EQ(exit->priceText->text, std::to_string(exitPrice - exitPaid));
    EXPECT_EQ(Hud(), left);

    // Won: nothing of it is kept for the next level.
    ASSERT_TRUE(Buy(exit->Object()));
    EXPECT_EQ(wins, 1);
    for (const char* key : {"BOUGHT_SPOTS", "SPOT1_PAID", "SPOT2_PAID", "ZONE_PAID", "EXIT_PAID"})
        EXPECT_EQ(StoredSettings::Get(key, -1), 0) << key;
    EXPECT_EQ(ErrorLines(), 0);
}

// The zone spot keeps what was paid into it too, and a damaged value is held to its price.
TEST_F(PaidWork, TheZoneSpotKeepsWhatWasPaidAndADamagedValueIsHeldToItsPrice) {
    StoredSettings::Set("BALANCE", 20000);
    Launch(1);
    ASSERT_TRUE(Buy(*NextSpot())); // the starting spot: the first zone spot comes
    auto* zone = FindComponent<ZonePlaceholderController>();
    ASSERT_NE(zone, nullptr);
    const int32_t full = zone->price;
    Stand(zone->Object(), 20);
    const int32_t paid = full - zone->price;
    ASSERT_GT(paid, 10);
    Launch(1);
    EXPECT_TRUE(Current().FindRoot("FirstMachine")->ActiveSelf()) << "the starting spot was bought";
    EXPECT_FALSE(Current().FindRoot("FirstMachineSpot")->ActiveSelf());
    zone = FindComponent<ZonePlaceholderController>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->price, full - paid);
    EXPECT_EQ(ErrorLines(), 0);

    StoredSettings::Set("ZONE_PAID", 99999);
    Launch(1);
    zone = FindComponent<ZonePlaceholderController>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->price, 1) << "never paid in full by the store alone";
    EXPECT_EQ(ErrorLines(), 1);
}

} // namespace
} // namespace gym::test
