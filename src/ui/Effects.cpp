/*
 * Turns the game's payment, collection, purchase and win events into short visual, sound and
 * vibration answers. OnStart fills fixed pools of coins, sparks and "+N" labels; the event
 * handlers only claim slots and set starting values, and OnFrame moves whatever is under way and
 * frees it. In every pool an age below 0 marks a free slot, and 0 or more is the seconds since it
 * started. A payment takes a detour: its handler raises a flag that the next OnFrame turns into at
 * most one coin. OnAfterFrame separately rolls the money counter's number toward the balance.
 */
#include "ui/Effects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/LevelRule.h"
#include "core/Names.h"
#include "core/SoundManager.h"
#include "platform/engine/Engine.h"
#include "platform/haptics/Haptics.h"
#include "platform/render/Model.h"
#include "platform/scene/Listeners.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "ui/InGameViewManager.h"
#include "unlocks/FridgePlaceholderController.h"
#include "unlocks/NextLevelPlaceholder.h"
#include "unlocks/PlaceholderController.h"
#include "unlocks/ZonePlaceholderController.h"

namespace gym {

namespace {

// A burst claims sparks in a ring, so a win's 48 and a zone's 28 together, 76, take back the first
// 4 of the 72. At the default interval of 0.07 s and a flight of 0.32 s, about five coins are in
// the air at once.
constexpr size_t kCoins  = 16;
constexpr size_t kSparks = 72;
constexpr size_t kGains  = 6;

constexpr float kCoinFlight = 0.32f;         // seconds from the runner into the spot
constexpr float kCoinArc    = 1.1f;          // height of its arc, world units
constexpr float kGainLife   = 1.1f;          // seconds a "+N" rises
constexpr float kGainJoin   = 0.45f;         // piles collected this soon after a "+N" add to it
constexpr float kBumpLength = 0.18f;         // seconds of the counter's bump
constexpr float kPopLength  = 0.42f;         // seconds of a pop
const Vec3      kParked(0.0f, -50.0f, 0.0f); // where free pool objects wait (inactive)

const Color kGold[] = {{1.0f, 0.80f, 0.20f, 1.0f}, {1.0f, 0.93f, 0.55f, 1.0f}, {1.0f, 0.62f, 0.15f, 1.0f}};
const Color kConfetti[] = {{0.95f, 0.30f, 0.35f, 1.0f},
                           {0.25f, 0.55f, 1.0f, 1.0f},
                           {0.30f, 0.80f, 0.45f, 1.0f},
                           {1.0f, 0.82f, 0.20f, 1.0f},
                           {0.70f, 0.40f, 0.90f, 1.0f}};

// Hides the object only; the caller must also set the slot's age to -1, or the slot stays taken.
void Park(SceneObject& o) {
    o.SetPosition(kParked);
    o.SetActive(false);
}

// The pop's scale at `t` seconds: up past the full size, a little under, then settled.
float PopScale(float t) {
    // Quadratic ease-out: x = 0 gives a and x = 1 gives b. Each phase starts at the value where
    // the one before ended, so the scale never jumps. At t = 0.08 the first phase is half done and
    // gives 0.3 + 0.92 * 0.75 = 0.99.
    auto ease = [](float a, float b, float x) { return a + (b - a) * (1.0f - (1.0f - x) * (1.0f - x)); };
    if (t < 0.16f) return ease(0.3f, 1.22f, t / 0.16f);
    if (t < 0.30f) return ease(1.22f, 0.94f, (t - 0.16f) / 0.14f);
    if (t < kPopLength) return ease(0.94f, 1.0f, (t - 0.30f) / (kPopLength - 0.30f));
    return 1.0f;
}

} // namespace

void Effects::Describe(FieldVisitor& v) {
    v.Field("coinTemplate", coinTemplate);
    v.Field("sparkTemplate", sparkTemplate);
    v.Field("gainTemplate", gainTemplate);
    v.Field("hud", hud);
    v.Field("counter", counter);
    v.Field("score", score);
    v.Field("rollTime", rollTime).Min(0.0f).Max(2.0f);
    v.Field("shop", shop);
    v.Field("coinInterval", coinInterval).Min(0.01f).Max(1.0f);
    v.State("levelPlayed", levelPlayed);
    v.State("earned", earned);
    v.State("counterShows", rollShown);
}

void Effects::Listen(Listeners& l) {
    l.On<&Effects::PaidSomething>(EventManager::OnPayMoney());
    l.On<&Effects::MoneyCollected>(EventManager::OnCollectMoney());
    l.On<&Effects::MachineBought>(EventManager::OnNewMachine());
    l.On<&Effects::ZoneBought>(EventManager::OnSpawnNewZone());
    l.On<&Effects::LevelWon>(EventManager::OnLevelSuccess());
}

// The stored level is read once here, so the pile value and the summary keep to the level that was
// started even if the stored one changes later. A template that is not set leaves its pool empty,
// and that effect is then skipped.
void Effects::OnStart() {
    levelPlayed = StoredLevel();
    runner      = Ref<SceneObject>(FindWithTag(tags::Player));
    auto make   = [](const TemplateRef& source) -> SceneObject* {
        const Template* t = source.Get();
        if (!t) return nullptr;
        SceneObject& o = Instantiate(*t, kParked, IdentityRotation());
        o.SetActive(false);
        return &o;
    };
    for (size_t i = 0; i < kCoins; ++i) {
        if (SceneObject* o = make(coinTemplate)) coins.push_back({Ref<SceneObject>(o)});
    }
    for (size_t i = 0; i < kSparks; ++i) {
        if (SceneObject* o = make(sparkTemplate)) sparks.push_back({Ref<SceneObject>(o)});
    }
    for (size_t i = 0; i < kGains; ++i) {
        if (SceneObject* o = make(gainTemplate))
            gains.push_back({Ref<SceneObject>(o), Ref<UiText>(o->GetInChildren<UiText>(true)),
                             Ref<UiImage>(o->GetInChildren<UiImage>(true))});
    }
    // FindSpots clears the list and fills it again; clearing keeps this capacity.
    spots.reserve(32);
    FindSpots();
}

// A linear congruential step, where unsigned overflow wraps by design. Dropping the low 8 bits
// leaves 24, which a float holds exactly, so the result is at least 0 and strictly below 1. The
// order of calls decides which effect gets which number, so an added call shifts all later ones.
float Effects::Random01() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}

int32_t Effects::PopsPlaying() const {
    int32_t n = 0;
    for (const Pop& p : pops) n += p.age >= 0.0f;
    return n;
}

// Rebuilds the list from the scene at start and after each machine or zone purchase, as a purchase
// can change which spots exist. The order of the add calls is the order in which SpotBeingPaid
// tests them.
void Effects::FindSpots() {
    spots.clear();
    auto add = [this]<class T>(std::vector<T*>& found) {
        FindAllComponents<T>(found);
        for (T* spot : found) spots.emplace_back(spot->Object());
    };
    std::vector<PlaceholderController*>       machines;
    std::vector<FridgePlaceholderController*> fridges;
    std::vector<ZonePlaceholderController*>   zones;
    std::vector<NextLevelPlaceholder*>        exits;
    add(machines);
    add(fridges);
    add(zones);
    add(exits);
}

// Returns the first active spot that reports the player inside, or null. The references are
// checked on each call because a spot may have gone since the list was built.
SceneObject* Effects::SpotBeingPaid() const {
    for (const Ref<SceneObject>& ref : spots) {
        SceneObject* o = ref.Get();
        if (!o || !o->ActiveInHierarchy()) continue;
        bool inside = false;
        if (const auto* s = o->Get<PlaceholderController>()) inside = s->IsPlayerInside();
        if (const auto* s = o->Get<FridgePlaceholderController>()) inside = inside || s->IsPlayerInside();
        if (const auto* s = o->Get<ZonePlaceholderController>()) inside = inside || s->IsPlayerInside();
        if (const auto* s = o->Get<NextLevelPlaceholder>()) inside = inside || s->IsPlayerInside();
        if (inside) return o;
    }
    return nullptr;
}

// The amount is ignored, and several payments in one frame raise the same flag, so coins follow
// coinInterval and not the number of payments.
void Effects::PaidSomething(int32_t) {
    const SceneObject* view = shop.Get();
    if (view && view->ActiveInHierarchy()) {
        // A payment while the shop shows is a purchase there.
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayUpgradeSound();
        Haptics::Vibrate(Haptics::kShort);
        return;
    }
    paidByStay = true;
}

void Effects::MoneyCollected(Vec3 pile) {
    const int32_t value = levelPlayed == 1 ? 10 : 5; // the HUD's value of one pile
    // Added in 64 bits and capped, so the total stays at INT32_MAX instead of overflowing.
    earned              = static_cast<int32_t>(std::min<int64_t>(int64_t(earned) + value, INT32_MAX));
    Gain* use           = nullptr;
    for (Gain& g : gains) {
        // Height is left out of the distance. Joining does not reset the age, so the window runs
        // from the label's start: a pile at 0.3 s joins, one at 0.5 s gets a label of its own.
        if (g.age >= 0.0f && g.age < kGainJoin &&
            glm::distance(Vec3(g.at.x, 0, g.at.z), Vec3(pile.x, 0, pile.z)) < 2.5f) {
            use = &g;
            break;
        }
    }
    if (!use) {
        for (Gain& g : gains) {
            // Takes the first free label, else the one that has been showing longest.
            if (!use || g.age < 0.0f || (use->age >= 0.0f && g.age > use->age)) use = &g;
            if (use->age < 0.0f) break;
        }
        if (!use) return;
        // A label taken over while still rising must lose its old sum, or the new "+N" would
        // include it. OnFrame places the object from `at`.
        use->age    = 0.0f;
        use->amount = 0;
        use->at     = pile;
        if (SceneObject* o = use->object.Get()) o->SetActive(true);
    }
    use->amount += value;
    if (UiText* text = use->text.Get()) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "+%d", use->amount);
        text->SetText(digits);
    }
}

// Pop, sparks and vibration start before the spots are listed again; a null machine changes
// nothing.
void Effects::MachineBought(SceneObject* machine) {
    if (!machine) return;
    StartPop(*machine);
    Burst(machine->Position() + Vec3(0.0f, 0.8f, 0.0f), 20, 4.5f, false);
    Haptics::Vibrate(Haptics::kShort);
    FindSpots();
}

void Effects::ZoneBought(Vec3 where) {
    // The piece stands where the zone progression put it, placed before this listener or in
    // this same raise: the newest root at its place.
    const GameManager* game = GameManager::Instance();
    // The event's own position serves only when there is no GameManager.
    const Vec3         at   = game ? game->spawnpos : where;
    if (const Scene* scene = PlayingScene()) {
        // Walks the roots from last to first; testing before the decrement lets the unsigned index
        // stop at 0. When no root matches, the pop is left out but the burst still plays.
        for (size_t i = scene->RootCount(); i-- > 0;) {
            SceneObject* root = scene->Root(i);
            if (root && root->ActiveInHierarchy() && glm::distance(root->Position(), at) < 0.01f) {
                StartPop(*root);
                break;
            }
        }
    }
    Burst(at + Vec3(0.0f, 0.5f, 0.0f), 28, 5.5f, false);
    Haptics::Vibrate(Haptics::kShort);
    FindSpots();
}

void Effects::LevelWon() {
    const SceneObject* who = runner.Get();
    // Without a runner the confetti rises over the world's origin.
    Burst((who ? who->Position() : Vec3(0.0f)) + Vec3(0.0f, 2.2f, 0.0f), 48, 6.5f, true);
    Haptics::Vibrate(Haptics::kLong);
}

// Launches one free coin from the runner to the spot being paid. Both ends are fixed at launch, so
// the coin does not follow a runner who walks on. With no spot, runner or free coin nothing
// happens, and the pay sound is not played either.
void Effects::FlyCoin() {
    SceneObject* spot = SpotBeingPaid();
    SceneObject* who  = runner.Get();
    if (!spot || !who) return;
    for (Coin& c : coins) {
        if (c.age >= 0.0f) continue;
        SceneObject* o = c.object.Get();
        if (!o) continue;
        c.age  = 0.0f;
        c.from = who->Position() + Vec3(0.0f, 1.4f, 0.0f);
        c.to   = spot->Position() + Vec3(0.0f, 0.15f, 0.0f);
        o->SetActive(true);
        o->SetPosition(c.from);
        if (SoundManager* sound = SoundManager::Instance()) sound->PlayPaySound();
        return;
    }
}

void Effects::Burst(Vec3 at, int count, float speed, bool colourful) {
    // Also keeps the modulo below from dividing by zero.
    if (sparks.empty()) return;
    for (int i = 0; i < count; ++i) {
        Spark& s       = sparks[nextSpark];
        // The ring moves on even past a spark whose object is gone. It does not look for free
        // sparks: the slots claimed longest ago are reused, in flight or not.
        nextSpark      = (nextSpark + 1) % sparks.size();
        SceneObject* o = s.object.Get();
        if (!o) continue;
        const float angle = Random01() * 2.0f * std::numbers::pi_v<float>;
        // Sideways speed is 0.21 to 0.6 of `speed`, upward speed 0.7 to 1.3 of it. At 4.5 that is
        // 0.945 to 2.7 out and 3.15 to 5.85 up, so a burst is taller than wide.
        const float out   = speed * (0.35f + 0.65f * Random01());
        s.velocity        = Vec3(std::cos(angle) * out * 0.6f, speed * (0.7f + 0.6f * Random01()),
                                 std::sin(angle) * out * 0.6f);
        s.age             = 0.0f;
        s.life            = 0.7f + 0.5f * Random01();
        s.size            = 0.7f + 0.6f * Random01();
        o->SetActive(true);
        o->SetPosition(at);
        o->SetLocalScale(Vec3(s.size));
        if (Model* m = o->Get<Model>()) {
            // The random number is spread over the 5 confetti or 3 gold colours, and the min holds
            // the index inside the table.
            const size_t pick = static_cast<size_t>(Random01() * (colourful ? 5.0f : 3.0f));
            m->color = colourful ? kConfetti[std::min<size_t>(pick, 4)] : kGold[std::min<size_t>(pick, 2)];
        }
    }
}

// Reuses the object's DrawScale or adds one, sets it to the first scale of 0.3 at once, then
// claims a free slot, or else the oldest.
void Effects::StartPop(SceneObject& object) {
    DrawScale* scale = object.Get<DrawScale>();
    if (!scale) scale = &object.Add<DrawScale>();
    scale->SetEnabled(true);
    scale->scale = PopScale(0.0f);
    Pop* slot    = &pops[0];
    for (Pop& p : pops) {
        if (p.age < 0.0f) {
            slot = &p;
            break;
        }
        if (p.age > slot->age) slot = &p;
    }
    // The object losing its slot is put back to full size, since no slot would be left to finish
    // its pop.
    if (slot->age >= 0.0f) {
        if (DrawScale* old = slot->scale.Get()) {
            old->scale = 1.0f;
            old->SetEnabled(false);
        }
    }
    slot->scale = Ref<DrawScale>(scale);
    slot->age   = 0.0f;
}

void Effects::OnFrame() {
    const float dt = Time::Delta();

    // Starts at 1, the upper limit of coinInterval, so the first payment of a level sends its coin
    // without a wait.
    sinceCoin += dt;
    if (paidByStay && sinceCoin >= coinInterval) {
        FlyCoin();
        // Set to zero without carrying the remainder over, so a long frame does not cause a run of
        // coins afterwards.
        sinceCoin = 0.0f;
    }
    // The flag lasts for one frame's check; coins stop as soon as payments do.
    paidByStay = false;

    for (Coin& c : coins) {
        if (c.age < 0.0f) continue;
        SceneObject* o = c.object.Get();
        c.age += dt;
        const float e = c.age / kCoinFlight;
        // A coin whose object is gone still gives up its slot.
        if (!o || e >= 1.0f) {
            c.age = -1.0f;
            if (o) Park(*o);
            continue;
        }
        // A straight line plus a parabola: 4e(1 - e) is 0 at both ends and 1 at e = 0.5, so the
        // coin is 1.1 units above the line after 0.16 s.
        o->SetPosition(glm::mix(c.from, c.to, e) + Vec3(0.0f, kCoinArc * 4.0f * e * (1.0f - e), 0.0f));
        o->SetLocalRotation(FromEulerDegrees(Vec3(70.0f, c.age * 900.0f, 0.0f)));
    }

    for (Spark& s : sparks) {
        if (s.age < 0.0f) continue;
        SceneObject* o = s.object.Get();
        s.age += dt;
        if (!o || s.age >= s.life) {
            s.age = -1.0f;
            if (o) Park(*o);
            continue;
        }
        s.velocity.y -= 9.0f * dt;
        Vec3 p = o->Position() + s.velocity * dt;
        if (p.y < 0.05f) {
            p.y = 0.05f;
            // A bounce turns the fall around at 35% and keeps 60% of the sideways speed: falling
            // at 4 becomes rising at 1.4. Lifting the spark to 0.05 first keeps it above the
            // floor.
            s.velocity *= Vec3(0.6f, -0.35f, 0.6f);
        }
        const float k = s.age / s.life;
        o->SetPosition(p);
        // Shrinks slowly, then fast: at half its life a spark still has 75% of its size.
        o->SetLocalScale(Vec3(s.size * (1.0f - k * k)));
        o->SetLocalRotation(FromEulerDegrees(Vec3(s.age * 400.0f, s.age * 250.0f, 0.0f)));
    }

    for (Gain& g : gains) {
        if (g.age < 0.0f) continue;
        SceneObject* o = g.object.Get();
        g.age += dt;
        if (!o || g.age >= kGainLife) {
            g.age = -1.0f;
            if (o) Park(*o);
            continue;
        }
        const float k = g.age / kGainLife;
        // Rises from 1.8 to 3.2 above the pile, quickest at first: halfway through its life it is
        // already at 2.85.
        o->SetPosition(g.at + Vec3(0.0f, 1.8f + 1.4f * (1.0f - (1.0f - k) * (1.0f - k)), 0.0f));
        // Fully visible for the first 60% of its life, then fades evenly: at k = 0.8 the text is
        // at 0.5 and the plate at 0.3.
        const float fade = k < 0.6f ? 1.0f : std::max(0.0f, 1.0f - (k - 0.6f) / 0.4f);
        if (UiText* text = g.text.Get()) text->color.w = fade;
        if (UiImage* plate = g.plate.Get()) plate->color.w = 0.6f * fade;
    }

    for (Pop& p : pops) {
        if (p.age < 0.0f) continue;
        DrawScale* scale = p.scale.Get();
        p.age += dt;
        // The popping object may be destroyed before its pop ends.
        if (!scale) {
            p.age = -1.0f;
            continue;
        }
        if (p.age >= kPopLength) {
            scale->scale = 1.0f;
            scale->SetEnabled(false);
            p.age = -1.0f;
            continue;
        }
        scale->scale = PopScale(p.age);
    }

    // The counter bumps whenever the balance grows.
    if (const InGameViewManager* view = hud.Get(); view && view->Object().ActiveInHierarchy()) {
        const int32_t balance = view->Balance();
        // A balance of -1 means none seen yet, so the first reading does not bump. While the HUD
        // is hidden the old value stays, and growth in that time bumps once it shows again.
        if (shownBalance >= 0 && balance > shownBalance) bumpAge = 0.0f;
        shownBalance = balance;
    }
    if (bumpAge >= 0.0f) {
        bumpAge += dt;
        const float k = std::min(1.0f, bumpAge / kBumpLength);
        // Half a sine wave: from 1 up to 1.2 at 0.09 s and back to 1 at the end.
        const float s = 1.0f + 0.2f * std::sin(k * std::numbers::pi_v<float>);
        if (SceneObject* c = counter.Get()) c->SetLocalScale(Vec3(s, s, 1.0f));
        if (k >= 1.0f) bumpAge = -1.0f;
    }
}

// After the tweens, where coins land: the number written for the new balance this frame is
// replaced by the roll's before anything is drawn.
void Effects::OnAfterFrame() {
    const InGameViewManager* view = hud.Get();
    UiText*                  text = score.Get();
    // From the HUD's start, when it has read the stored balance.
    if (!view || !text || !view->IsStarted() || !view->Object().ActiveInHierarchy()) return;
    const int32_t balance = view->Balance();
    if (rollTo < 0) {
        rollFrom = rollTo = rollShown = balance; // the balance the level starts with is not rolled to
    } else if (balance != rollTo) {
        // Starts from the number on show, not the old target, so a change in mid-roll does not
        // jump. Halfway from 100 to 200 the counter shows 175; if the balance becomes 150 then, it
        // rolls from 175 down to 150.
        rollFrom = rollShown;
        rollTo   = balance;
        rollAge  = 0.0f;
    }
    if (rollAge >= 0.0f) {
        rollAge += Time::Delta();
        // A rollTime of 0 ends the roll in this same frame and avoids the division.
        const float  k    = rollTime > 0.0f ? std::min(1.0f, rollAge / rollTime) : 1.0f;
        const float  e    = 1.0f - (1.0f - k) * (1.0f - k); // quick at first, settling on the value
        // Doubles, because the difference of two int32 values can overflow an int32 and a float
        // cannot hold every large balance exactly.
        const double step = (static_cast<double>(rollTo) - static_cast<double>(rollFrom)) * e;
        rollShown         = static_cast<int32_t>(static_cast<double>(rollFrom) + std::round(step));
        if (k >= 1.0f) {
            rollShown = rollTo;
            rollAge   = -1.0f;
        }
    }
    // Written in place: a number's text fits the string's own storage, so a frame allocates nothing.
    char digits[24];
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, rollShown);
    const std::string_view shown(digits, error == std::errc() ? size_t(end - digits) : 0);
    if (text->text != shown) text->text.assign(shown);
}

} // namespace gym
