// ShopCards: how the upgrade shop's cards read at a glance. A card the balance cannot pay is
// dimmed, its price in red; a bought card shows its owned state on a green-tinted card. Only
// colours change: every button stays pressable and the shop's rules are its own.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class Button;
class UiImage;
class UiText;

class ShopCards : public ComponentOf<ShopCards> {
public:
    static constexpr std::string_view kTypeName = "ShopCards";

    Color affordableText{1.0f};                   ///< the price on a card that can be bought
    Color tooDearText{0.90f, 0.28f, 0.30f, 1.0f}; ///< the price on one the balance cannot pay
    Color tooDearButton{1.0f, 1.0f, 1.0f, 1.0f};  ///< its button
    Color dimmedCard{0.90f, 0.89f, 0.86f, 1.0f};  ///< its card
    Color ownedCard{0.86f, 0.95f, 0.88f, 1.0f};   ///< a bought card

    void Describe(FieldVisitor& v) override;
    void OnStart() override;
    void OnActivate() override;
    void OnFrame() override;

    // Recolours every card for `balance` now.
    void Refresh(int32_t balance);

private:
    struct Card {
        Ref<Button>      buy;
        Ref<SceneObject> check;
        Ref<UiImage>     card, button, badge;
        Ref<UiText>      price;
        Color            cardColour, buttonColour, badgeColour;
    };
    void Collect();

    std::vector<Card> cards;
    int32_t           shownBalance = -1;
    int32_t           shownOwned   = -1;
};

} // namespace gym
