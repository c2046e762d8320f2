// Autoplay: a player that plays the game to the end of every level as a person would. It reads
// what a person sees (where the runner, the customers and the zones are, what each customer
// wants, which machines show money, the prices on the spots, the balance, what the shop sells)
// and acts only through a person's inputs: the joystick, a tap on the main menu and taps on
// the buttons where they are drawn. It never moves an object, sets a field or raises an event.
//
// Each frame it steers toward one errand: collect a payout, serve a waiting customer, fetch the
// drink kind that customers want (of the kinds whose supply zone is in sight), pay a spot it
// can afford, shop, pay the exit, press the win button. Routes follow the navigation mesh's
// path corners; a runner that stops making headway steps aside and tries again.
//
//   Autoplay bot;
//   for (;;) { bot.Step(engine); engine.Step(); }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/util/Handle.h"

namespace gym {

class Engine;
class SceneObject;
class GameManager;
class Button;

class Autoplay {
public:
    struct Settings {
        bool   buyStaff       = true; ///< assistants, the cashier and the assistant upgrades
        double progressPeriod = 60.0; ///< game seconds between progress lines
    };

    // What a progress line tells.
    struct Progress {
        std::string              scene;
        int32_t                  level     = 0;
        int32_t                  balance   = 0;
        int32_t                  levelsWon = 0; ///< win buttons pressed by this player
        double                   time      = 0; ///< game time
        std::vector<std::string> bought;        ///< this level's purchases, in order
        double                   stall = 0;     ///< longest stall of any walker in this level, seconds
        std::string              staller;       ///< the walker of that stall
    };

    Autoplay();
    explicit Autoplay(Settings settings);

    // Reads the game and sets the input of the frame about to run; call once before each frame.
    void Step(Engine& engine);

    // True when a progress line is due (every progressPeriod game seconds, after a purchase and
    // at a level's start and win); `out` then holds it.
    bool            TakeProgress(Progress& out);
    const Progress& Current() const { return m_progress; }

private:
    enum class Errand { None, Fetch, Serve, Collect, Pay, Shop, Exit };

    void    NewLevel(Engine& engine, GameManager& game);
    void    Plan(double now, const Vec3& at);
    void    Steer(Engine& engine, double now, const Vec3& at);
    bool    Inside(const SceneObject& target) const;
    void    Tap(Engine& engine, SceneObject& buttonObject);
    Button* NextShopItem(const char*& operation);
    bool    UseShop(Engine& engine);
    void    Bought(std::string what);
    void    ClearErrand();

    Settings m_settings;
    Progress m_progress;
    bool     m_due      = false;
    double   m_lastLine = -1e9;

    Ref<GameManager> m_game; // the level being played; gone when its scene is replaced
    Ref<SceneObject> m_runner;
    std::vector<std::pair<std::string, Ref<Button>>> m_buttons; // the level's buttons by operation

    // The errand under way.
    Errand           m_errand = Errand::None;
    Ref<SceneObject> m_target;
    int32_t          m_kind       = 0;     // the drink kind fetched (0 energy, 1 water)
    int32_t          m_fetchUntil = 0;     // fetch while fewer of the kind are carried
    bool             m_leaving    = false; // inside the target's volume at the start: step out first
    bool             m_entered    = false;
    double           m_errandFrom = 0.0;
    double           m_enteredAt  = 0.0;
    double           m_touchedAt  = -1.0; // when the runner's body first touched the target's volume
    std::string      m_paying;            // what the spot being paid sells

    // Steering.
    std::vector<Vec3> m_path;
    size_t            m_corner = 0;
    double            m_pathAt = -1e9;
    Vec3              m_lastPos{0.0f};
    double            m_lastMoveAt = 0.0;
    double            m_asideUntil = -1.0;
    Vec2              m_aside{0.0f};

    double   m_nextPlan  = 0.0;
    uint64_t m_idleUntil = 0; // frames: wait for a tap to land
    double   m_lastTap   = -1e9;
    int32_t  m_spots     = 0; // spots bought in this level
    int32_t  m_shopped   = 0; // shop items bought in this level
    uint32_t m_rng       = 1; // for stepping aside
};

// One line of text for a person: "autoplay: Level1 level 1, balance 230, won 0, bought [...], 61.0 s".
std::string ProgressText(const Autoplay::Progress& progress);

} // namespace gym
