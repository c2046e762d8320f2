// Two games in one process: the components of each game's scene reach the systems of their own
// engine, each game draws from its own random generator (the same draws as alone), keeps its
// progress in its own store and tells its lines to its own log sinks; both play frames side by
// side, and either may be closed first.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "core/StoredKeys.h"
#include "platform/anim/Animator.h"
#include "platform/camera/Camera.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/random/Random.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Joystick.h"

namespace gym {
namespace {

constexpr int kFrames = 600;

// One game with a store and a seed of its own, and a capture of the lines its sinks hear
// (which may outlive the game).
struct Game {
    Game(const char* level, uint64_t seed) : host(std::make_unique<GameHost>()) {
        host->Parts().random.Seed(seed);
        host->Parts().settings.Use(&store);
        log = std::make_unique<LogCapture>(host->Parts().log);
        std::string error;
        EXPECT_TRUE(host->LoadAssets(GameHost::SourceAssets(), error)) << error;
        EXPECT_TRUE(Eng().LoadSceneNow(level));
    }
    Engine& Eng() { return host->GetEngine(); }

    // A tap in the middle of the window, through this game's own input (the main menu starts).
    void Tap() {
        InputSystem& input = host->Input();
        const Vec2   where = input.PendingWindowSize() * 0.5f;
        input.PointerDown(where);
        input.FrameBreak();
        input.PointerUp(where);
    }

    MemorySettingsStore         store;
    std::unique_ptr<GameHost>   host;
    std::unique_ptr<LogCapture> log;
};

// The first frame, the tap that starts play, then the frames of the side-by-side play.
void Start(Game& game) {
    game.Eng().Step();
    game.Tap();
}

// What a game drew and stored in its play, compared with the same game played alone. (The game's
// event bus is one for the process, so a raise in one game reaches the other's listeners: the
// whole state of two games side by side is not that of each alone.)
struct Outcome {
    uint64_t                                     nextDraw = 0;
    std::vector<std::pair<std::string, int32_t>> stored;
};

Outcome OutcomeOf(Game& game) {
    Outcome out;
    out.nextDraw = game.host->Parts().random.Next();
    for (const StoredKey& key : keys::kAll) {
        if (const auto value = game.store.Find(key.name)) out.stored.emplace_back(key.name, *value);
    }
    return out;
}

Outcome PlayAlone(const char* level, uint64_t seed) {
    Game game(level, seed);
    Start(game);
    game.Eng().Advance(kFrames);
    return OutcomeOf(game);
}

// What each system holds is exactly what is active in its own engine's scene.
void ExpectOwnSystems(GameHost& host) {
    const Scene* scene = host.GetEngine().CurrentScene();
    ASSERT_NE(scene, nullptr);
    std::vector<Collider*> colliders;
    scene->FindAllComponents<Collider>(colliders);
    EXPECT_FALSE(colliders.empty());
    EXPECT_EQ(host.Physics().ColliderCount(), colliders.size()) << scene->Name();
    std::vector<NavAgent*> agents;
    scene->FindAllComponents<NavAgent>(agents);
    EXPECT_EQ(host.Navigation().AgentCount(), agents.size()) << scene->Name();
    std::vector<Animator*> animators;
    scene->FindAllComponents<Animator>(animators);
    EXPECT_EQ(host.Animation().TrackedCount(), animators.size()) << scene->Name();
    const Camera* main = Camera::Main(*scene);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetScene(), scene);
}

// The games' refused loads are expected: standard error stays quiet.
class QuietTest : public ::testing::Test {
protected:
    QuietTest() { Log::SetStderr(false); }
    ~QuietTest() override { Log::SetStderr(true); }
};

class TwoGames : public QuietTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoGames, PlaySideBySideAsEachAloneAndCloseInEitherOrder) {
    const Outcome   aloneFirst  = PlayAlone("Level1", 7);
    const Outcome   aloneSecond = PlayAlone("Level2", 8);
    RandomGenerator untouched(7);
    ASSERT_NE(aloneFirst.nextDraw, untouched.Next()) << "the play draws nothing: the draws are not compared";
    ASSERT_FALSE(aloneFirst.stored.empty()) << "the play stores nothing: the stores are not compared";

    const bool            firstMadeClosesFirst = GetParam();
    LogCapture            everyLine; // the process's sinks hear both games
    std::unique_ptr<Game> first  = std::make_unique<Game>("Level1", 7);
    std::unique_ptr<Game> second = std::make_unique<Game>("Level2", 8);
    Start(*first);
    Start(*second);
    for (int frame = 0; frame < kFrames; ++frame) {
        first->Eng().Step();
        second->Eng().Step();
    }
    ExpectOwnSystems(*first->host);
    ExpectOwnSystems(*second->host);
    // Each drew its own random numbers and kept its own progress, as it would alone.
    for (auto [game, alone] : {std::pair{first.get(), &aloneFirst}, std::pair{second.get(), &aloneSecond}}) {
        const Outcome now = OutcomeOf(*game);
        EXPECT_EQ(now.nextDraw, alone->nextDraw) << game->Eng().CurrentScene()->Name();
        EXPECT_EQ(now.stored, alone->stored) << game->Eng().CurrentScene()->Name();
    }

    // A line is heard by the sinks of the game that writes it: a refused load of the first game
    // (the newest engine is the second), then a failed load in the second game's frame.
    EXPECT_FALSE(first->Eng().LoadSceneNow("NoSceneOfTheFirst"));
    second->Eng().LoadScene("NoSceneOfTheSecond");
    second->Eng().Step();
    first->Eng().Step();
    EXPECT_TRUE(first->log->Contains("NoSceneOfTheFirst"));
    EXPECT_FALSE(first->log->Contains("NoSceneOfTheSecond"));
    EXPECT_TRUE(second->log->Contains("NoSceneOfTheSecond"));
    EXPECT_FALSE(second->log->Contains("NoSceneOfTheFirst"));
    EXPECT_TRUE(everyLine.Contains("NoSceneOfTheFirst") && everyLine.Contains("NoSceneOfTheSecond"));

    std::unique_ptr<Game>& closed    = firstMadeClosesFirst ? first : second;
    std::unique_ptr<Game>& kept      = firstMadeClosesFirst ? second : first;
    LogCapture&            closedLog = *closed->log;
    closed->host.reset(); // its capture outlives it
    // The game left behind plays on, on its own systems and sinks, and reloads its level.
    kept->Eng().Advance(120);
    ExpectOwnSystems(*kept->host);
    ASSERT_TRUE(kept->Eng().LoadSceneNow(kept->Eng().CurrentScene()->Name()));
    kept->Eng().Advance(60);
    ExpectOwnSystems(*kept->host);
    EXPECT_FALSE(kept->Eng().LoadSceneNow("NoSceneAfterTheOther"));
    EXPECT_TRUE(kept->log->Contains("NoSceneAfterTheOther"));
    EXPECT_FALSE(closedLog.Contains("NoSceneAfterTheOther"));
    kept.reset();
    closed.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
}

// Between frames neither game runs a frame (the current engine is the last one made): each
// game's components still read their own game's input.
class TwoInputs : public QuietTest {};

TEST_F(TwoInputs, EachGameReadsItsOwnInputBetweenFrames) {
    Game first("Level1", 1);
    Game second("Level2", 2);
    first.host->Input().SetWindowSize(Vec2(800.0f, 600.0f));
    second.host->Input().SetWindowSize(Vec2(600.0f, 900.0f));
    Start(first);
    Start(second);
    first.Eng().Advance(30);
    second.Eng().Advance(30);
    first.host->Input().SetScriptedStick(Vec2(0.0f, 1.0f));
    first.Eng().Step();
    second.Eng().Step();

    Joystick* firstStick  = first.Eng().CurrentScene()->FindComponent<Joystick>();
    Joystick* secondStick = second.Eng().CurrentScene()->FindComponent<Joystick>();
    ASSERT_NE(firstStick, nullptr);
    ASSERT_NE(secondStick, nullptr);
    EXPECT_EQ(Input::Of(*firstStick).windowSize, Vec2(800.0f, 600.0f));
    EXPECT_EQ(Input::Of(*secondStick).windowSize, Vec2(600.0f, 900.0f));
    EXPECT_GT(firstStick->Vertical(), 0.9f);
    EXPECT_EQ(secondStick->Value(), Vec2(0.0f));

    // Stopped between frames, the stick ignores what its own game's script still holds.
    firstStick->Stop();
    first.Eng().Step();
    second.Eng().Step();
    EXPECT_EQ(firstStick->Value(), Vec2(0.0f));
    first.host->Input().SetScriptedStick(Vec2(1.0f, 0.0f));
    first.Eng().Step();
    EXPECT_GT(firstStick->Horizontal(), 0.9f) << "a new value drives it again";
}

INSTANTIATE_TEST_SUITE_P(Order, TwoGames, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? "FirstMadeClosesFirst" : "LastMadeClosesFirst";
});

} // namespace
} // namespace gym
