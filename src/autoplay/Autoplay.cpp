#include "autoplay/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/GameManager.h"
#include "core/Names.h"
#include "core/StoredKeys.h"
#include "gym/CustomerController.h"
#include "gym/MachineController.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Shapes.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "player/PlayerController.h"
#include "player/StackManager.h"
#include "ui/UIManager.h"
#include "unlocks/FridgePlaceholderController.h"
#include "unlocks/NextLevelPlaceholder.h"
#include "unlocks/PlaceholderController.h"
#include "unlocks/ZonePlaceholderController.h"

namespace gym {

namespace {

constexpr double kPlanPeriod     = 0.2;  // game seconds between decisions
constexpr double kRepath         = 0.5;  // a route is asked for again this often
constexpr double kStuckTime      = 1.2;  // no headway for this long: step aside
constexpr double kWellInside     = 0.1;  // walking on this long after touching a volume
constexpr double kGiveUp         = 25.0; // an errand not done by then is dropped
constexpr float  kCornerReach    = 0.35f;
constexpr int    kExitInstalment = 1500; // the exit is paid in parts of at least this much

// The shop's items in the order this player buys them, with their stored keys.
struct ShopItem {
    const char*      operation;
    const StoredKey* key;
    bool             staff; // a worker or a worker's upgrade
};
const ShopItem kShopPlan[] = {
    {"BuyYourChargeSpeed", &keys::CHARGESPEED, false},
    {"BuyAssissant1", &keys::ASSISSANT1, true},
    {"BuyCashier", &keys::CASHIER, true},
    {"BuyYourCapacity", &keys::YOURCAPACITY, false},
    {"BuyAssissant2", &keys::ASSISSANT2, true},
    {"BuyAssisstantChargeSpeed", &keys::ASSISSTANTCHARGESPEED, true},
    {"BuyAssissant3", &keys::ASSISSANT3, true},
    {"BuyAssisstantCapacity", &keys::ASSISSTANTCAPACITY, true},
    {"BuyVIPClient", &keys::VIPCLIENT, false},
};
// An item pays off within a level when it costs at most this share of the level's exit.
constexpr double kShopShareOfExit = 0.125;

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool IsLevel(std::string_view name) { return name.size() > 5 && name.substr(0, 5) == "Level"; }

// The trigger volume an errand enters: the first trigger collider on the object.
const Collider* TriggerOf(const SceneObject& object) {
    for (size_t i = 0; i < object.ComponentCount(); ++i) {
        if (const Collider* c = ComponentCast<Collider>(object.ComponentAt(i));
            c && c->isTrigger && c->IsActive()) {
            return c;
        }
    }
    return nullptr;
}

std::string TemplateName(const TemplateRef& t) { return t ? t.Get()->Name() : "?"; }
std::string SpotName(const PlaceholderController& p) { return "machine " + TemplateName(p.machineTemplate); }
std::string SpotName(const FridgePlaceholderController& p) {
    return "fridge " + TemplateName(p.machineTemplate);
}
std::string SpotName(const ZonePlaceholderController& p) {
    const SceneObject* root = p.Object().Parent();
    return "zone " + (root ? root->Name() : p.Object().Name());
}

} // namespace

std::string ProgressText(const Autoplay::Progress& p) {
    std::string text = "autoplay: " + p.scene + " level " + std::to_string(p.level) + ", balance " +
                       std::to_string(p.balance) + ", won " + std::to_string(p.levelsWon) + ", bought [";
    for (size_t i = 0; i < p.bought.size(); ++i) text += (i ? ", " : "") + p.bought[i];
    char time[32];
    char stall[48];
    std::snprintf(time, sizeof time, "], %.1f s", p.time);
    std::snprintf(stall, sizeof stall, ", longest stall %.1f s", p.stall);
    return text + time + stall;
}

Autoplay::Autoplay() : Autoplay(Settings{}) {}
Autoplay::Autoplay(Settings settings) : m_settings(settings) {}

bool Autoplay::TakeProgress(Progress& out) {
    if (!m_due) return false;
    m_due = false;
    out   = m_progress;
    return true;
}

void Autoplay::Bought(std::string what) {
    m_progress.bought.push_back(std::move(what));
    m_due = true;
}

void Autoplay::ClearErrand() {
    m_errand  = Errand::None;
    m_target  = {};
    m_leaving = false;
    m_entered = false;
    m_path.clear();
    m_corner = 0;
}

void Autoplay::NewLevel(Engine& engine, GameManager& game) {
    m_game   = Ref<GameManager>(&game);
    m_runner = Ref<SceneObject>(FindWithTag(tags::Player));
    m_buttons.clear();
    engine.CurrentScene()->ForEachObject([&](SceneObject& object) {
        if (Button* b = object.Get<Button>()) m_buttons.emplace_back(b->operation, Ref<Button>(b));
    });
    ClearErrand();
    m_spots   = 0;
    m_shopped = 0;
    for (const ShopItem& item : kShopPlan) m_shopped += IsBought(*item.key) ? 1 : 0;
    m_progress.scene = engine.CurrentScene()->Name();
    m_progress.level = game.currentLevel;
    m_progress.bought.clear();
    m_progress.stall = 0.0;
    m_progress.staller.clear();
    m_due       = true;
    m_nextPlan  = 0.0;
    m_idleUntil = 0;
}

void Autoplay::Tap(Engine& engine, SceneObject& buttonObject) {
    UiSystem* ui = engine.FindSystem<UiSystem>();
    if (!ui) return;
    Input::ScriptJoystick(0.0f, 0.0f);
    Input::ScriptTap(ui->DrawnCentre(buttonObject));
    m_idleUntil = engine.Clock().frame + 3; // down, up, and a frame for what it opens
}

bool Autoplay::Inside(const SceneObject& target) const {
    const SceneObject* runner  = m_runner.Get();
    const Collider*    trigger = TriggerOf(target);
    if (!runner || !trigger) return false;
    const WorldShape volume = trigger->WorldShapeNow();
    for (size_t i = 0; i < runner->ComponentCount(); ++i) {
        const Collider* c = ComponentCast<Collider>(runner->ComponentAt(i));
        if (c && c->IsActive() && !c->isTrigger && Overlaps(c->WorldShapeNow(), volume)) return true;
    }
    return false;
}

// The button of the next item of the plan this player wants: not owned, staff only when it buys
// staff, and cheap enough to pay off within the level.
Button* Autoplay::NextShopItem(const char*& operationOut) {
    const GameManager* game = m_game.Get();
    const double       exit = NextLevelPlaceholder::PriceOf(game ? game->currentLevel : 1);
    for (const ShopItem& item : kShopPlan) {
        if ((item.staff && !m_settings.buyStaff) || IsBought(*item.key)) continue;
        for (auto& [operation, ref] : m_buttons) {
            Button* b = ref.Get();
            if (operation != item.operation || !b) continue;
            if (b->argument > exit * kShopShareOfExit) break;
            operationOut = item.operation;
            return b;
        }
    }
    return nullptr;
}

// One press per visit of the shop: every affordable item of the plan, then the close button.
bool Autoplay::UseShop(Engine& engine) {
    const GameManager* game = m_game.Get();
    const char*        item = nullptr;
    Button*            next = NextShopItem(item);
    if (next && game && game->GetBalance() >= next->argument && next->CanPress() &&
        next->Object().ActiveInHierarchy()) {
        Tap(engine, next->Object());
        Bought(item);
        ++m_shopped;
        return true;
    }
    for (auto& [operation, ref] : m_buttons) {
        Button* b = ref.Get();
        if (operation == "HideUpgradeUI" && b && b->CanPress() && b->Object().ActiveInHierarchy()) {
            Tap(engine, b->Object());
            return true;
        }
    }
    return false;
}

void Autoplay::Step(Engine& engine) {
    const double now   = engine.Clock().now;
    Scene*       scene = engine.CurrentScene();
    m_progress.time    = now;
    if (!scene || !IsLevel(scene->Name())) {
        Input::ScriptJoystick(0.0f, 0.0f);
        return;
    }
    GameManager* game = m_game.Get();
    if (!game) {
        game = FindComponent<GameManager>();
        if (!game) return;
        NewLevel(engine, *game);
    }
    m_progress.balance = game->GetBalance();
    if (const NavigationWorld* nav = engine.FindSystem<NavigationWorld>()) {
        const NavStall& stall = nav->LongestStall();
        if (stall.seconds > m_progress.stall + 0.5 || (stall.seconds > 0.0 && m_due)) {
            m_progress.stall = stall.seconds;
            m_progress.staller.clear();
            scene->ForEachObject([&](SceneObject& o) {
                if (o.Id() == stall.objectId && !o.IsDestroyed()) m_progress.staller = o.Name();
            });
        }
    }
    if (now - m_lastLine >= m_settings.progressPeriod) {
        m_lastLine = now;
        m_due      = true;
    }
    if (engine.Clock().frame < m_idleUntil) return;

    // The main menu gives way to the first tap anywhere.
    if (!game->IsGameStarted()) {
        Input::ScriptJoystick(0.0f, 0.0f);
        if (now - m_lastTap > 0.5) {
            Input::ScriptTap();
            m_lastTap   = now;
            m_idleUntil = engine.Clock().frame + 3;
        }
        return;
    }
    // The win screen: its button leaves for the next level.
    if (UIManager* ui = UIManager::Instance(); ui && ui->WinView && ui->WinView->ActiveInHierarchy()) {
        Input::ScriptJoystick(0.0f, 0.0f);
        for (auto& [operation, ref] : m_buttons) {
            Button* b = ref.Get();
            if (operation == "RestartGame" && b && b->CanPress() &&
                b->Object().IsDescendantOf(*ui->WinView)) {
                ++m_progress.levelsWon;
                m_due = true;
                Tap(engine, b->Object());
                m_idleUntil = engine.Clock().frame + 30;
                return;
            }
        }
        return;
    }
    SceneObject*      runner = m_runner.Get();
    PlayerController* player = runner ? runner->Get<PlayerController>() : nullptr;
    if (!player) return;
    if (player->IsUpgrading()) {
        if (!UseShop(engine)) Input::ScriptJoystick(0.0f, 0.0f);
        if (m_errand == Errand::Shop) ClearErrand();
        return;
    }
    if (m_errand == Errand::Exit && !m_target) {
        Input::ScriptJoystick(0.0f, 0.0f); // the exit is paid: the win screen follows
        return;
    }
    const Vec3 at = runner->Position();
    if (now >= m_nextPlan) {
        m_nextPlan = now + kPlanPeriod;
        Plan(now, at);
    }
    Steer(engine, now, at);
}

void Autoplay::Plan(double now, const Vec3& at) {
    GameManager*      game        = m_game.Get();
    SceneObject*      runner      = m_runner.Get();
    PlayerController* player      = runner->Get<PlayerController>();
    StackManager*     stack       = runner->Get<StackManager>();
    const int32_t     balance     = game->GetBalance();
    const int32_t     carried[2]  = {stack ? stack->nbrenergy : 0, stack ? stack->nbrwater : 0};
    const int32_t     counted[2]  = {player->NbrDrinks(), player->NbrWater()};
    const int32_t     capacity[2] = {player->maxStack, player->maxWaterStack};

    // Is the errand under way done?
    if (m_errand != Errand::None) {
        SceneObject* target = m_target.Get();
        bool         done   = !target || !target->ActiveInHierarchy() || now - m_errandFrom > kGiveUp;
        if (!done && m_entered) {
            switch (m_errand) {
            case Errand::Fetch:
                done = counted[m_kind] >= m_fetchUntil && carried[m_kind] >= m_fetchUntil;
                break;
            case Errand::Pay:
            case Errand::Exit: done = balance <= 0 || now - m_enteredAt > 8.0; break;
            case Errand::Serve:
            case Errand::Collect: done = true; break;
            case Errand::Shop:
            case Errand::None: break;
            }
        }
        if (m_errand == Errand::Exit && !target) return; // paid: wait for the win screen
        if (m_errand == Errand::Pay && !target && !m_paying.empty()) {
            Bought(m_paying);
            ++m_spots;
            m_paying.clear();
        }
        if (!done) return;
        if (m_errand == Errand::Exit && !target) return;
        ClearErrand();
    }

    auto begin = [&](Errand errand, SceneObject* target) {
        m_errand     = errand;
        m_target     = Ref<SceneObject>(target);
        m_errandFrom = now;
        m_entered    = false;
        m_touchedAt  = -1.0;
        m_leaving    = Inside(*target);
        m_pathAt     = -1e9;
        m_lastMoveAt = now;
        m_lastPos    = at;
    };
    auto nearest = [&](SceneObject*& best, SceneObject* candidate) {
        if (candidate && (!best || Flat(candidate->Position(), at) < Flat(best->Position(), at)))
            best = candidate;
    };

    // 1. A spot it can afford: more machines, fridges and zones earn more.
    SceneObject* spot = nullptr;
    std::string  spotName;
    auto         considerSpot = [&](auto* placeholder) {
        if (placeholder->price > 0 && placeholder->price <= balance) {
            SceneObject* before = spot;
            nearest(spot, &placeholder->Object());
            if (spot != before) spotName = SpotName(*placeholder);
        }
    };
    std::vector<PlaceholderController*> machines;
    FindAllComponents(machines);
    for (auto* p : machines) considerSpot(p);
    std::vector<FridgePlaceholderController*> fridges;
    FindAllComponents(fridges);
    for (auto* p : fridges) considerSpot(p);
    std::vector<ZonePlaceholderController*> zones;
    FindAllComponents(zones);
    for (auto* p : zones) considerSpot(p);
    const bool spotsLeft = !machines.empty() || !fridges.empty() || !zones.empty();
    if (spot) {
        begin(Errand::Pay, spot);
        m_paying = spotName;
        return;
    }

    // 2. The shop: the next item of the plan once it is affordable, about one item per spot
    //    bought while the gym grows.
    if (SceneObject* shop = FindWithTag(tags::UPGRADEZONE)) {
        const char* operation = nullptr;
        Button*     next      = NextShopItem(operation);
        if (next && balance >= next->argument && (m_shopped <= m_spots + 1 || !spotsLeft)) {
            begin(Errand::Shop, shop);
            return;
        }
    }

    // 3. The exit, in instalments.
    std::vector<NextLevelPlaceholder*> exits;
    FindAllComponents(exits);
    if (!exits.empty() && balance >= std::min(exits.front()->Price(), kExitInstalment)) {
        begin(Errand::Exit, &exits.front()->Object());
        return;
    }

    // 4. Payouts and waiting customers, nearest first. Only the kinds whose supply zone is in
    //    sight count: the onboarding guide may still hide one, and its customers wait for it.
    std::vector<SceneObject*> supplies[2];
    FindAllWithTag(tags::DRINKZONE, supplies[0]);
    FindAllWithTag(tags::WATERZONE, supplies[1]);
    std::vector<SceneObject*> machinesFound;
    FindAllWithTag(tags::WORKOUTZONE, machinesFound);
    int32_t                          demand[2] = {0, 0};
    SceneObject*                     errandAt  = nullptr;
    std::vector<CustomerController*> customers;
    FindAllComponents(customers);
    for (CustomerController* c : customers) {
        const int kind = static_cast<int>(c->drinktype) & 1;
        if (!c->HasDrinked() && !supplies[kind].empty()) demand[kind] += std::max(0, c->nbrdrinks);
    }
    for (SceneObject* m : machinesFound) {
        MachineController* machine = m->Get<MachineController>();
        if (!machine) continue;
        if (machine->IsMoneyShown() && !machine->IsMoneyCollected()) {
            nearest(errandAt, m);
            continue;
        }
        SceneObject*        who      = machine->currentcustomer.Get();
        CustomerController* customer = who ? who->Get<CustomerController>() : nullptr;
        if (!customer || !customer->IsInPlace() || customer->HasDrinked()) continue;
        const int kind = static_cast<int>(customer->drinktype) & 1;
        // Hand over when it covers the want, or when no more can be carried.
        if (carried[kind] > 0 && (carried[kind] >= customer->nbrdrinks || carried[kind] >= capacity[kind])) {
            nearest(errandAt, m);
        }
    }
    if (errandAt) {
        MachineController* machine = errandAt->Get<MachineController>();
        begin(machine->IsMoneyShown() ? Errand::Collect : Errand::Serve, errandAt);
        return;
    }

    // 5. Fetch the kind most wanted and not yet carried; with nobody waiting, fill up with a
    //    kind whose zone is in sight.
    int kind = -1, best = 0;
    for (int k = 0; k < 2; ++k) {
        const int missing = std::min(demand[k], capacity[k]) - counted[k];
        if (missing > best) best = missing, kind = k;
    }
    int until = kind >= 0 ? std::min(demand[kind], capacity[kind]) : 0;
    if (kind < 0) {
        for (int k = 0; k < 2; ++k) {
            if (supplies[k].empty() || counted[k] >= capacity[k]) continue;
            if (kind < 0 || capacity[k] - counted[k] > capacity[kind] - counted[kind]) kind = k;
        }
        if (kind >= 0) until = capacity[kind];
    }
    if (kind >= 0) {
        SceneObject* zone = nullptr;
        for (SceneObject* z : supplies[kind]) nearest(zone, z);
        begin(Errand::Fetch, zone);
        m_kind       = kind;
        m_fetchUntil = until;
        return;
    }
    (void)spotsLeft;
}

void Autoplay::Steer(Engine& engine, double now, const Vec3& at) {
    SceneObject* target = m_target.Get();
    if (!target) {
        Input::ScriptJoystick(0.0f, 0.0f);
        return;
    }
    const bool inside = Inside(*target);
    if (m_leaving) {
        if (!inside) {
            m_leaving = false;
            m_pathAt  = -1e9;
        } else {
            // Step out the way it is nearest: straight away from the volume's centre.
            Vec3 away = at - target->Position();
            away.y    = 0.0f;
            if (glm::length(away) < 1e-3f) away = Vec3(1.0f, 0.0f, 0.0f);
            away = glm::normalize(away);
            Input::ScriptJoystick(away.x, away.z);
            return;
        }
    }
    if (inside && !m_entered) {
        // A body that only touches the volume's edge may not have set off its trigger: walk on
        // a moment longer, well inside, before standing still.
        if (m_touchedAt < 0.0) m_touchedAt = now;
        if (now - m_touchedAt >= kWellInside) {
            m_entered   = true;
            m_enteredAt = now;
            m_touchedAt = -1.0;
        }
    }
    if (inside && m_entered) {
        Input::ScriptJoystick(0.0f, 0.0f);
        return;
    }
    if (!inside) m_touchedAt = -1.0;
    if (m_entered && (m_errand == Errand::Pay || m_errand == Errand::Exit || m_errand == Errand::Fetch)) {
        // Pushed out of the volume (a customer walking by): go back in.
        m_entered = false;
    }

    // Headway: without it, step aside for a moment and ask for a new route.
    if (Flat(at, m_lastPos) > 0.3f) {
        m_lastPos    = at;
        m_lastMoveAt = now;
    } else if (now - m_lastMoveAt > kStuckTime && now >= m_asideUntil) {
        m_rng           = m_rng * 1664525u + 1013904223u;
        const float ang = static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24) * 6.2831853f;
        m_aside         = Vec2(std::cos(ang), std::sin(ang));
        m_asideUntil    = now + 0.5;
        m_lastMoveAt    = now;
        m_pathAt        = -1e9;
    }
    if (now < m_asideUntil) {
        Input::ScriptJoystick(m_aside.x, m_aside.y);
        return;
    }

    const Vec3 goal = target->Position();
    if (now - m_pathAt >= kRepath) {
        m_pathAt             = now;
        m_corner             = 0;
        NavigationWorld* nav = engine.FindSystem<NavigationWorld>();
        if (!nav || !nav->FindPath(at, goal, m_path)) m_path.clear();
    }
    while (m_corner < m_path.size() && Flat(m_path[m_corner], at) < kCornerReach) ++m_corner;
    // The path ends on the mesh; the volume's centre may lie off it (a machine's body, bare
    // floor beyond the bought zones): the last stretch is straight.
    const Vec3 aim       = m_corner + 1 < m_path.size() ? m_path[m_corner] : goal;
    Vec3       to        = aim - at;
    to.y                 = 0.0f;
    const float distance = glm::length(to);
    if (distance < 1e-3f) {
        Input::ScriptJoystick(0.0f, 0.0f);
        return;
    }
    to /= distance;
    Input::ScriptJoystick(to.x, to.z);
}

} // namespace gym
