// Effects: how the game answers what the player does, none of it a rule of the game.
//
// - While the runner pays into a spot, coins fly from it into the spot (one every
//   `coinInterval` seconds, each with the pay cue); the payment ticks are the spot's own.
// - A bought machine, fridge or zone appears with a pop (drawn scaled past its size and back,
//   through DrawScale: its colliders stay as they are) and a burst of sparks; a short
//   vibration goes with it, and with every shop purchase (with the upgrade cue).
// - A "+N" rises over a machine whose money is collected, and the HUD's counter bumps each
//   time the balance grows; its number rolls from the old balance to the new one (up as coins
//   land, down as a spot is paid) instead of jumping.
// - The level won: confetti sparks over the runner and a longer vibration; the level and the
//   money earned in it are kept for the win screen's summary.
//
// Everything it shows comes from pools made at start-up (no allocation while playing), it moves
// them on the game's clock and draws its randomness from a generator of its own, so a replay
// sees the same effects and the game's random sequence is untouched.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class DrawScale;
class InGameViewManager;
class UiImage;
class UiText;

class Effects : public ComponentOf<Effects> {
public:
    static constexpr std::string_view kTypeName = "Effects";

    TemplateRef            coinTemplate;     ///< a coin flying into a pay-in spot
    TemplateRef            sparkTemplate;    ///< one spark of a burst
    TemplateRef            gainTemplate;     ///< a world label "+N"
    Ref<InGameViewManager> hud;              ///< its balance and coin value
    Ref<SceneObject>       counter;          ///< the money counter that bumps
    Ref<UiText>            score;            ///< the counter's number, which rolls to the balance
    float                  rollTime = 0.35f; ///< seconds the number takes from one balance to the next [0, 2]
    Ref<SceneObject>       shop;             ///< the upgrade view: a payment while it shows is a purchase
    float                  coinInterval = 0.07f; ///< seconds between coins into a spot [0.01, 1]

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    // The level played and the money collected in it (piles times their value).
    int32_t LevelPlayed() const { return levelPlayed; }
    int32_t Earned() const { return earned; }

    // Effects under way, for tests.
    int32_t CoinsFlying() const { return Count(coins); }
    int32_t SparksFlying() const { return Count(sparks); }
    int32_t GainsShown() const { return Count(gains); }
    int32_t PopsPlaying() const;
    int32_t CounterShows() const {
        return rollShown;
    } ///< the number on the counter now; -1 before the HUD shows

private:
    struct Coin {
        Ref<SceneObject> object;
        Vec3             from{0.0f};
        Vec3             to{0.0f};
        float            age = -1.0f; // below 0: free
    };
    struct Spark {
        Ref<SceneObject> object;
        Vec3             velocity{0.0f};
        float            size = 1.0f;
        float            age  = -1.0f;
        float            life = 1.0f;
    };
    struct Gain {
        Ref<SceneObject> object;
        Ref<UiText>      text;
        Ref<UiImage>     plate; // the dark plate under the text, for light floors
        Vec3             at{0.0f};
        int32_t          amount = 0;
        float            age    = -1.0f;
    };
    struct Pop {
        Ref<DrawScale> scale;
        float          age = -1.0f;
    };

    void PaidSomething(int32_t amount);
    void MoneyCollected(Vec3 pile);
    void MachineBought(SceneObject* machine);
    void ZoneBought(Vec3 where);
    void LevelWon();

    void         FlyCoin();
    void         Burst(Vec3 at, int count, float speed, bool colourful);
    void         StartPop(SceneObject& object);
    void         FindSpots();
    SceneObject* SpotBeingPaid() const;
    float        Random01();

    template <class T>
    static int32_t Count(const std::vector<T>& pool) {
        int32_t n = 0;
        for (const T& e : pool) n += e.age >= 0.0f;
        return n;
    }

    std::vector<Coin>             coins;
    std::vector<Spark>            sparks;
    std::vector<Gain>             gains;
    std::array<Pop, 6>            pops;
    std::vector<Ref<SceneObject>> spots; // the pay-in spots of the level
    Ref<SceneObject>              runner;
    size_t                        nextSpark    = 0;
    float                         sinceCoin    = 1.0f;
    bool                          paidByStay   = false; // a spot took money since the last frame
    int32_t                       shownBalance = -1;
    float                         bumpAge      = -1.0f;
    int32_t                       rollFrom     = 0;  // the counter's roll: from, to, shown now
    int32_t                       rollTo       = -1; // below 0: the balance not seen yet
    int32_t                       rollShown    = -1;
    float                         rollAge      = -1.0f; // below 0: at rest
    int32_t                       levelPlayed  = 1;
    int32_t                       earned       = 0;
    uint32_t                      seed         = 0x9E3779B9u;
};

} // namespace gym
