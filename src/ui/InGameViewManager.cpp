/*
 * Turns collected piles into money on the counter and keeps the balance in step in three places:
 * the member, GameManager and the store. A collection event creates a coin, a tween carries it to
 * the target, and the money is added when that tween completes; a payment is subtracted at once.
 * Both paths go through AddToBalance, then update the text, GameManager and the store. The
 * cheering and tap popups are separate: short-lived copies that touch no money.
 */
#include "ui/InGameViewManager.h"

#include <string>

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/LevelRule.h"
#include "core/StoredKeys.h"
#include "platform/camera/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/Listeners.h"
#include "platform/scene/Template.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "ui/StoredProgress.h"

namespace gym {

namespace {

constexpr float kCoinFlight = 0.5f; // seconds from the pile to the counter
// Coins kept ready at start-up: a collection hides about a pile a frame, so one collection has
// up to a flight's worth of frames in the air (30 at 60 Hz, 50 at 100 Hz); two at once, from
// the runner and the cashier, fly from copies made before play rather than during it.
constexpr size_t  kCoinsReady           = 100;
constexpr float   kPopupLife            = 3.0f; // seconds a popup stays
constexpr int     kTapPrompts           = 5;    // prompts in one burst
constexpr double  kTapPromptDelay       = 0.3;  // seconds between them
constexpr int32_t kPlaceholderHelpAbove = 100;
constexpr int32_t kUpgradeHelpAbove     = 200;

// A copy of `source` as a child of `parent`, keeping the template's own local place rather
// than its world position.
SceneObject& CreateUnder(const Template& source, SceneObject& parent) {
    SceneObject& copy =
        Instantiate(source, source.Root().LocalPosition(), source.Root().LocalRotation(), &parent);
    // Set again as local values once the copy has its parent, so its offset from `parent` equals
    // the template's offset whatever place Instantiate gave it.
    copy.SetLocalPosition(source.Root().LocalPosition());
    copy.SetLocalRotation(source.Root().LocalRotation());
    return copy;
}

} // namespace

void InGameViewManager::Describe(FieldVisitor& v) {
    v.Field("scoreText", scoreText);
    v.Field("moneyTemplate", moneyTemplate);
    v.Field("moneyTarget", moneyTarget);
    v.Field("floatingCheeringText", floatingCheeringText);
    v.Field("floatingTapText", floatingTapText);
    v.State("popups", popups);
    v.State("cheeringPopup", cheeringPopup);
    v.State("tapPopup", tapPopup);
    v.State("moneybalance", moneybalance);
    v.State("currentLevel", currentLevel);
    v.State("price", price);
    v.Op<&InGameViewManager::LevelEndHandler>("LevelEndHandler");
    v.Op<&InGameViewManager::SaveScore>("SaveScore");
}

void InGameViewManager::Listen(Listeners& l) {
    l.On<&InGameViewManager::LevelSuccessHandler>(EventManager::OnLevelSuccess());
    l.On<&InGameViewManager::CheeringHandler>(EventManager::OnCheeringText());
    l.On<&InGameViewManager::NewMoneyHandler>(EventManager::OnCollectMoney());
    l.On<&InGameViewManager::PayMoneyHandler>(EventManager::OnPayMoney());
}

void InGameViewManager::OnStart() {
    // Copies are reserved before the first collection can ask for one.
    if (const Template* coin = moneyTemplate.Get()) coin->Reserve(kCoinsReady);
    currentLevel = StoredLevel();
    moneybalance = LoadBalance();
    if (GameManager* game = GameManager::Instance()) game->SetBalance(moneybalance);
    ShowBalance();
    // The qualifier is needed: inside the class, plain CoinValue names the member getter, which
    // hides the free function. The price is fixed here for the whole run of the view.
    price = gym::CoinValue(currentLevel);
}

void InGameViewManager::ShowBalance() {
    if (UiText* text = scoreText.Get()) text->SetText(std::to_string(moneybalance));
}

void InGameViewManager::NewMoneyHandler(Vec3 pos) {
    const Template* coinTemplate = moneyTemplate.Get();
    if (!coinTemplate) return;
    SceneObject& coin = CreateUnder(*coinTemplate, Object());
    if (UiRect* rect = coin.Get<UiRect>()) {
        // The pile lies in the world and the coin in the UI, so the pile's place is projected to
        // the screen. Without a main camera the coin starts from the template's own place.
        if (const Camera* camera = Camera::Main()) rect->SetScreenPosition(Vec2(camera->WorldToScreen(pos)));
    }
    PlayMoneyAnimation(coin);
}

void InGameViewManager::PlayMoneyAnimation(SceneObject& diamond) {
    UiRect*    rect = diamond.Get<UiRect>();
    const Vec2 from = rect ? rect->ScreenPosition() : Vec2(0.0f);
    // With no target the coin stays where it is for the flight time, and its value is still added
    // at the end.
    Vec2       to   = from;
    if (SceneObject* target = moneyTarget.Get()) {
        if (const UiRect* targetRect = target->Get<UiRect>()) to = targetRect->ScreenPosition();
    }
    // The callbacks run on later frames, when the coin or the HUD may be gone, so they hold Refs
    // and test them instead of keeping raw pointers.
    Ref<UiRect>            flying(rect);
    Ref<SceneObject>       coin(diamond);
    Ref<InGameViewManager> self(this);
    Tweens::Value(diamond, 0.0f, 1.0f, kCoinFlight, [flying, from, to](float t) {
        if (UiRect* r = flying.Get()) r->SetScreenPosition(glm::mix(from, to, t));
    }).OnComplete([self, coin] {
        InGameViewManager* hud    = self.Get();
        SceneObject*       landed = coin.Get();
        if (hud && landed) hud->CoinLanded(*landed);
    });
}

void InGameViewManager::CoinLanded(SceneObject& diamond) {
    // Adds the value first, so the counter, GameManager and the help steps below all see the new
    // balance. In level 1 a balance of 95 becomes 105 and passes the first threshold; in a later
    // level it becomes 100 and does not.
    moneybalance = AddToBalance(moneybalance, price);
    ShowBalance();
    if (GameManager* game = GameManager::Instance()) game->SetBalance(moneybalance);
    // Both thresholds are strict: exactly 100 reveals no placeholder, exactly 200 no shop.
    if (moneybalance > kPlaceholderHelpAbove)
        ShowHelpOnce(keys::IS_PLACEHOLDER_HELP_SHOWN, EventManager::OnShowPlaceholderZone());
    if (moneybalance > kUpgradeHelpAbove)
        ShowHelpOnce(keys::IS_UPGRADE_HELP_SHOWN, EventManager::OnShowUpgradeZone());
    Destroy(diamond);
    SaveScore();
}

void InGameViewManager::PayMoneyHandler(int32_t nbr) {
    // Widened before the minus sign, since negating the lowest 32-bit value would overflow. The
    // result stops at 0: paying 50 from a balance of 30 leaves 0, not -20.
    moneybalance = AddToBalance(moneybalance, -static_cast<int64_t>(nbr));
    if (GameManager* game = GameManager::Instance()) game->SetBalance(moneybalance);
    ShowBalance();
    SaveScore();
}

// Writes the whole balance rather than a change, so saving twice in a row stores the same value.
void InGameViewManager::SaveScore() { Store(keys::BALANCE, moneybalance); }

// Runs after GameManager's reset has stored 0: the money left after the exit carries over.
void InGameViewManager::LevelSuccessHandler() { SaveScore(); }

void InGameViewManager::CheeringHandler() {
    const Template* source = floatingCheeringText.Get();
    if (!source) return;
    SceneObject& popup = CreateUnder(*source, Object());
    // The index below needs at least one entry in `popups` and relies on Range leaving out its
    // upper bound. Cheers that come within three seconds of each other overlap, and cheeringPopup
    // refers to the newest.
    UiText*      text  = popup.Get<UiText>();
    if (text)
        text->SetText(popups[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(popups.size())))]);
    cheeringPopup = Ref<UiText>(text);
    Destroy(popup, kPopupLife);
}

void InGameViewManager::LevelEndHandler() { StartSequence(*this, TapPrompts()); }

Sequence InGameViewManager::TapPrompts() {
    Log::Info("LevelEndHandlerDelay");
    // Prompts appear at about 0, 0.3, 0.6, 0.9 and 1.2 seconds. Each stays 3 seconds, so all five
    // are on screen together before the first one goes.
    for (int i = 0; i < kTapPrompts; ++i) {
        // Looked up again in every round, because the sequence is suspended between prompts and a
        // reference taken earlier might no longer hold.
        if (const Template* source = floatingTapText.Get()) {
            SceneObject& prompt = CreateUnder(*source, Object());
            tapPopup            = Ref<UiText>(prompt.Get<UiText>());
            const auto angle    = static_cast<float>(Random::Range(-20, 20));
            prompt.SetRotation(FromEulerDegrees(Vec3(0.0f, 0.0f, angle)));
            Destroy(prompt, kPopupLife);
        }
        co_await Wait(kTapPromptDelay);
    }
}

} // namespace gym
