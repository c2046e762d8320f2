// The game's feedback in a real level: coins fly into a spot while it is paid, the bought
// machine pops with a burst of sparks, collected money rises as "+N", and shop purchases and
// builds vibrate (with the sound, and not without it). None of it changes what is paid.
#include "ui/Effects.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameHost.h"
#include "core/EventManager.h"
#include "core/StoredKeys.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Model.h"
#include "platform/scene/ObjectPath.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/UiText.h"
#include "ui/SoundToggle.h"
#include "unlocks/PlaceholderController.h"

namespace gym {
namespace {

class EffectsInLevel : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<GameHost>();
        host->Parts().settings.Use(&store);
        for (const StoredKey& key :
             {keys::IS_PLACEHOLDER_HELP_SHOWN, keys::IS_WATER_HELP_SHOWN, keys::IS_DRINK_HELP_SHOWN})
            Store(key, 1);
        Store(keys::BALANCE, 1000);
        std::string error;
        ASSERT_TRUE(host->LoadAssets(GameHost::SourceAssets(), error)) << error;
        ASSERT_TRUE(Game().LoadSceneNow("Level1")) << Game().LastLoadError();
        Input::ScriptTap();
        Game().Advance(30);
        effects = FindComponent<Effects>();
        ASSERT_NE(effects, nullptr);
    }
    void TearDown() override {
        SoundToggle::ApplySound(true);
        host.reset();
    }
    Engine&      Game() { return host->GetEngine(); }
    SceneObject& Spot() { return *FindByPath(*Game().CurrentScene(), "FirstMachineSpot"); }

    MemorySettingsStore       store;
    std::unique_ptr<GameHost> host;
    Effects*                  effects = nullptr;
};

// The runner pays the first machine (150 at one unit a frame, the rest on the fiftieth tick):
// coins are in the air for the frames it pays, the payments are the spot's own, and the machine
// it buys pops, drawn past its size and back, among sparks.
TEST_F(EffectsInLevel, CoinsFlyIntoTheSpotWhileItIsPaidAndTheMachinePops) {
    SceneObject* runner = FindWithTag("Player");
    ASSERT_NE(runner, nullptr);
    const Vec3 spot = Spot().Position();
    Teleport(*runner, spot + Vec3(0.0f, 0.0f, 1.0f));
    int            framesWithCoins = 0, paidFrames = 0, popFrames = 0;
    bool           sawSparks = false, sawBigger = false;
    const uint64_t requestsBefore = Haptics::Requests();
    const auto&    plays          = static_cast<NullAudioBackend&>(host->Audio().Backend());
    const int      payCuesBefore  = plays.LabelCount("paySound");
    int32_t        balance        = Load(keys::BALANCE);
    for (int frame = 0; frame < 90; ++frame) {
        Game().Step();
        const int32_t now = Load(keys::BALANCE);
        paidFrames += now < balance;
        balance = now;
        framesWithCoins += effects->CoinsFlying() > 0;
        sawSparks = sawSparks || effects->SparksFlying() >= 10;
        if (effects->PopsPlaying() > 0) {
            ++popFrames;
            std::vector<DrawScale*> scales;
            FindAllComponents<DrawScale>(scales);
            for (const DrawScale* s : scales) sawBigger = sawBigger || (s->IsActive() && s->scale > 1.1f);
        }
    }
    EXPECT_EQ(Load(keys::BALANCE), 1000 - 150) << "the price, paid as the spot's rule says";
    EXPECT_EQ(paidFrames, 50) << "49 ticks of 1 and the rest on the fiftieth";
    EXPECT_GE(framesWithCoins, 45) << "coins in the air while it pays";
    EXPECT_GE(plays.LabelCount("paySound") - payCuesBefore, 10) << "a pay cue with every coin";
    EXPECT_GE(popFrames, 20) << "the pop plays for about 0.4 s";
    EXPECT_TRUE(sawBigger) << "the machine is drawn past its size";
    EXPECT_TRUE(sawSparks);
    EXPECT_EQ(Haptics::Requests() - requestsBefore, 1u) << "the purchase vibrates once";
    EXPECT_EQ(effects->PopsPlaying(), 0);
    std::vector<DrawScale*> scales;
    FindAllComponents<DrawScale>(scales);
    for (const DrawScale* s : scales) EXPECT_FALSE(s->IsActive()) << "a finished pop is drawn as it is";
}

// Money collected from a machine rises as one "+N" for the piles of that collection, and is
// counted for the win screen's summary.
TEST_F(EffectsInLevel, CollectedMoneyRisesAsOneGainForTheCollection) {
    for (int i = 0; i < 5; ++i) {
        EventManager::OnCollectMoney().Raise(Vec3(1.35f, 0.0f, -1.2f + 0.5f * float(i)));
        Game().Step();
    }
    EXPECT_EQ(effects->GainsShown(), 1);
    EXPECT_EQ(effects->Earned(), 50) << "five piles of 10 on level 1";
    Game().Advance(90);
    EXPECT_EQ(effects->GainsShown(), 0) << "gone after about a second";
}

// The counter's number rolls from the old balance to the new one: up through values no balance
// had as the coins land, down the same way when money is paid, never past either end, and it
// settles on the balance.
TEST_F(EffectsInLevel, TheCounterCountsUpAndDownToTheBalance) {
    const UiText* number = FindByPath(*Game().CurrentScene(), "UI/InGameView/Money/Score")->Get<UiText>();
    ASSERT_NE(number, nullptr);
    ASSERT_EQ(number->text, "1000");
    const auto watch = [&](int frames, int32_t from, int32_t to) {
        int between = 0;
        int last    = from;
        for (int frame = 0; frame < frames; ++frame) {
            Game().Step();
            const int shown = std::stoi(number->text);
            EXPECT_EQ(shown, effects->CounterShows());
            EXPECT_GE(shown, std::min(from, to));
            EXPECT_LE(shown, std::max(from, to));
            EXPECT_TRUE(to >= from ? shown >= last : shown <= last) << "one way only, frame " << frame;
            between += shown % 10 != 0;
            last = shown;
        }
        EXPECT_GT(between, 3) << "rolled through values in between";
        EXPECT_EQ(number->text, std::to_string(to));
    };
    for (int i = 0; i < 5; ++i)
        EventManager::OnCollectMoney().Raise(Vec3(1.35f, 0.0f, -1.2f + 0.5f * float(i)));
    watch(60, 1000, 1050); // coins land after 0.5 s, the roll takes 0.35 s more
    EventManager::OnPayMoney().Raise(100);
    watch(30, 1050, 950);
}

// A shop purchase vibrates with the upgrade cue; with the sound off, nothing vibrates.
TEST_F(EffectsInLevel, APurchaseVibratesUnlessTheSoundIsOff) {
    EventManager::OnShowUpgradeView().Raise();
    Game().Step();
    SceneObject* buy = FindByPath(*Game().CurrentScene(), "UI/UpgradeView/Panel/YourCapacity/Buy");
    ASSERT_NE(buy, nullptr);
    const auto&    plays  = static_cast<NullAudioBackend&>(host->Audio().Backend());
    const uint64_t before = Haptics::Requests();
    Input::ScriptTap(host->Ui().DrawnCentre(*buy));
    Game().Advance(3);
    EXPECT_EQ(Load(keys::YOURCAPACITY), 1);
    EXPECT_EQ(Haptics::Requests() - before, 1u);
    EXPECT_EQ(plays.LabelCount("upgradeSound"), 1);

    SoundToggle::ApplySound(false);
    SceneObject* speed = FindByPath(*Game().CurrentScene(), "UI/UpgradeView/Panel/YourChargeSpeed/Buy");
    ASSERT_NE(speed, nullptr);
    Input::ScriptTap(host->Ui().DrawnCentre(*speed));
    Game().Advance(3);
    EXPECT_EQ(Load(keys::CHARGESPEED), 1);
    EXPECT_EQ(Haptics::Requests() - before, 1u) << "no vibration with the sound off";
}

} // namespace
} // namespace gym
