// InGameViewManager: the HUD shown while a level is played, and the owner of the player's
// money. It loads the balance when the view first starts, flies a coin from every collected
// money pile into the counter and adds the coin's value when it lands, subtracts payments,
// stores the balance after every change and pushes it to GameManager, which the payers read.
// Landed coins also fire the first two money-driven help steps.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class UiText;

class InGameViewManager : public ComponentOf<InGameViewManager> {
public:
    static constexpr std::string_view kTypeName = "InGameViewManager";

    Ref<UiText>      scoreText;            ///< the money counter
    TemplateRef      moneyTemplate;        ///< the flying coin, a UI image
    Ref<SceneObject> moneyTarget;          ///< the counter's icon, where coins land
    TemplateRef      floatingCheeringText; ///< the cheering popup; may be absent
    TemplateRef      floatingTapText;      ///< the tap prompt

    std::vector<std::string> popups = {"Amazing!", "Cool!", "Nice!", "Well Done!", "Perfect!", "Excellent!"};

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;

    void LevelSuccessHandler();
    void CheeringHandler();
    void NewMoneyHandler(Vec3 pos);
    void PayMoneyHandler(int32_t nbr);
    void PlayMoneyAnimation(SceneObject& diamond);
    void SaveScore();
    void LevelEndHandler();

    int32_t Balance() const { return moneybalance; }
    int32_t CoinValue() const { return price; }

private:
    void     ShowBalance();
    void     CoinLanded(SceneObject& diamond);
    Sequence TapPrompts();

    Ref<UiText> cheeringPopup;     // the popup created last
    Ref<UiText> tapPopup;          // the tap prompt created last
    int32_t     moneybalance = 0;  // the balance
    int32_t     currentLevel = 1;  // the level number
    int32_t     price        = 10; // value of one collected money pile
};

} // namespace gym
