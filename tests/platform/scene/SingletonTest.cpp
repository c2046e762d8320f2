/*
 * Checks what Instance() returns for a manager type when the current scene holds none, one or
 * several usable components of it. Each test adds managers to the fixture's scene, calls
 * Instance() and compares the pointer and the captured log. The order of accesses matters, because
 * one access can remember what it found for the next.
 */
#include "platform/scene/Singleton.h"

#include <gtest/gtest.h>

#include "../TestComponents.h"
#include "platform/log/Log.h"

namespace gym {
namespace {

class FlowManager : public Singleton<FlowManager> {
public:
    static constexpr std::string_view kTypeName = "FlowManager";
};

class SoundBoard : public Singleton<SoundBoard> {
public:
    static constexpr std::string_view kTypeName = "SoundBoard";
};

// Count() looks for this text, so it must follow what Singleton logs, down to the two spaces
// before the dash.
constexpr std::string_view kDuplicateError =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
    "Reopening the Init scene and destroying all instances";

class SingletonTest : public ::testing::Test, public test::EngineFixture {
protected:
    template <class T>
    T& AddManager(Scene& into, const char* name) {
        return into.CreateObject(name).Add<T>();
    }

    LogCapture log;
};

TEST_F(SingletonTest, NoneBeforeTheManagerExistsThenThatManager) {
    EXPECT_EQ(FlowManager::Instance(), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    FlowManager& flow = AddManager<FlowManager>(scene, "GameManager");
    EXPECT_EQ(FlowManager::Instance(), &flow);
    EXPECT_EQ(FlowManager::Instance(), &flow);
    EXPECT_EQ(SoundBoard::Instance(), nullptr); // each type has its own
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SingletonTest, AfterTheSceneIsReplacedTheNewScenesManager) {
    AddManager<FlowManager>(scene, "GameManager");
    // Makes sure an instance was found once, so that the scene change has something remembered to
    // drop.
    ASSERT_NE(FlowManager::Instance(), nullptr);

    Scene& next = engine.NewScene("Level2");
    EXPECT_EQ(FlowManager::Instance(), nullptr); // never the destroyed one
    FlowManager& fresh = AddManager<FlowManager>(next, "GameManager");
    EXPECT_EQ(FlowManager::Instance(), &fresh);
}

// With two candidates the first access logs and gives null, yet the second returns the first
// manager without logging again.
TEST_F(SingletonTest, TwoManagersLogOnceReturnNoneThenTheFirstFound) {
    FlowManager& first = AddManager<FlowManager>(scene, "GameManager");
    FlowManager& extra = AddManager<FlowManager>(scene, "GameManager copy");
    SoundBoard&  sound = AddManager<SoundBoard>(scene, "SoundManager");

    EXPECT_EQ(FlowManager::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, kDuplicateError), 1);
    EXPECT_EQ(log.Lines().size(), 1u);

    EXPECT_EQ(FlowManager::Instance(), &first);
    EXPECT_EQ(SoundBoard::Instance(), &sound);
    EXPECT_EQ(log.Lines().size(), 1u);

    // The remembered one gone, the next access resolves again and finds the other alone.
    Destroy(first.Object());
    EXPECT_EQ(FlowManager::Instance(), &extra);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// One manager sits on an inactive object and the other is itself disabled, so neither counts. Once
// the object is active only flow qualifies: no duplicate is logged, and the earlier null did not
// stick.
TEST_F(SingletonTest, InactiveManagerIsNotFound) {
    SceneObject& holder = scene.CreateObject("GameManager");
    holder.SetActive(false);
    FlowManager& flow  = holder.Add<FlowManager>();
    FlowManager& other = AddManager<FlowManager>(scene, "Other");
    other.SetEnabled(false);
    EXPECT_EQ(FlowManager::Instance(), nullptr);

    holder.SetActive(true);
    EXPECT_EQ(FlowManager::Instance(), &flow);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace gym
