// Two games in one process: the components of each game's scene reach the systems of their own
// engine, both play frames side by side, and either may be closed first.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "platform/anim/Animator.h"
#include "platform/log/Log.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"

namespace gym {
namespace {

std::unique_ptr<GameHost> OpenGame(const char* level) {
    auto        host = std::make_unique<GameHost>();
    std::string error;
    EXPECT_TRUE(host->LoadAssets(GameHost::SourceAssets(), error)) << error;
    EXPECT_TRUE(host->GetEngine().LoadSceneNow(level));
    return host;
}

// A tap in the middle of the window, through this game's own input (the main menu starts).
void Tap(GameHost& host) {
    InputSystem& input = host.Input();
    const Vec2   where = input.PendingWindowSize() * 0.5f;
    input.PointerDown(where);
    input.FrameBreak();
    input.PointerUp(where);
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

class TwoGames : public ::testing::TestWithParam<bool> {
protected:
    TwoGames() {
        Log::SetStderr(false);
        StoredSettings::Use(&store);
    }
    ~TwoGames() override {
        StoredSettings::Use(nullptr);
        Log::SetStderr(true);
    }
    MemorySettingsStore store;
};

TEST_P(TwoGames, PlaySideBySideAndCloseInEitherOrder) {
    const bool                firstMadeClosesFirst = GetParam();
    std::unique_ptr<GameHost> first                = OpenGame("Level1");
    std::unique_ptr<GameHost> second               = OpenGame("Level2");
    first->GetEngine().Step();
    second->GetEngine().Step();
    Tap(*first);
    Tap(*second);
    for (int frame = 0; frame < 600; ++frame) {
        first->GetEngine().Step();
        second->GetEngine().Step();
    }
    ExpectOwnSystems(*first);
    ExpectOwnSystems(*second);
    EXPECT_EQ(first->GetEngine().Clock().frame, second->GetEngine().Clock().frame);

    std::unique_ptr<GameHost>& closed = firstMadeClosesFirst ? first : second;
    std::unique_ptr<GameHost>& kept   = firstMadeClosesFirst ? second : first;
    closed.reset();
    // The game left behind plays on, on its own systems, and reloads its level.
    kept->GetEngine().Advance(120);
    ExpectOwnSystems(*kept);
    ASSERT_TRUE(kept->GetEngine().LoadSceneNow(kept->GetEngine().CurrentScene()->Name()));
    kept->GetEngine().Advance(60);
    ExpectOwnSystems(*kept);
    kept.reset();
    EXPECT_EQ(Engine::Current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Order, TwoGames, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? "FirstMadeClosesFirst" : "LastMadeClosesFirst";
});

} // namespace
} // namespace gym
