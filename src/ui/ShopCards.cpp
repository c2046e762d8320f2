/*
 * Colours the shop's cards from two inputs: the balance and the number of cards whose check object
 * is active. Collect finds the cards at start and remembers their scene colours; after that each
 * frame calls Refresh, which returns early while both inputs match what was last shown.
 */
#include "ui/ShopCards.h"

#include "core/GameManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"

namespace gym {

void ShopCards::Describe(FieldVisitor& v) {
    v.Field("affordableText", affordableText);
    v.Field("tooDearText", tooDearText);
    v.Field("tooDearButton", tooDearButton);
    v.Field("dimmedCard", dimmedCard);
    v.Field("ownedCard", ownedCard);
}

// A card is an object with a child "Buy" (a button with a price) and a child "Check".
void ShopCards::Collect() {
    cards.clear();
    std::vector<Button*> buttons;
    Object().GetAllInChildren<Button>(buttons, true);
    for (Button* button : buttons) {
        SceneObject& buy  = button->Object();
        SceneObject* card = buy.Parent();
        // Other buttons in the shop are passed over. A buy button must carry an argument, since
        // Refresh reads it as the price.
        if (!button->hasArgument || buy.Name() != "Buy" || !card) continue;
        Card c;
        c.buy    = Ref<Button>(button);
        c.check  = Ref<SceneObject>(card->FindChild("Check"));
        c.card   = Ref<UiImage>(card->Get<UiImage>());
        c.button = Ref<UiImage>(buy.Get<UiImage>());
        if (SceneObject* badge = card->FindChild("Badge")) c.badge = Ref<UiImage>(badge->Get<UiImage>());
        c.price = Ref<UiText>(buy.GetInChildren<UiText>(true));
        // Must be read before the first Refresh paints over them; collecting again later would
        // take a dimmed colour for the original.
        if (const UiImage* i = c.card.Get()) c.cardColour = i->color;
        if (const UiImage* i = c.button.Get()) c.buttonColour = i->color;
        if (const UiImage* i = c.badge.Get()) c.badgeColour = i->color;
        cards.push_back(c);
    }
}

void ShopCards::OnStart() {
    Collect();
    shownBalance = -1;
}

// The HUD holds its balance at 0 or above, so -1 matches none and the next frame repaints.
void ShopCards::OnActivate() { shownBalance = -1; }

void ShopCards::OnFrame() {
    const GameManager* game = GameManager::Instance();
    Refresh(game ? game->GetBalance() : 0);
}

void ShopCards::Refresh(int32_t balance) {
    int32_t owned = 0;
    for (const Card& c : cards) {
        if (const SceneObject* check = c.check.Get(); check && check->ActiveSelf()) ++owned;
    }
    if (balance == shownBalance && owned == shownOwned) return;
    shownBalance = balance;
    shownOwned   = owned;
    for (const Card& c : cards) {
        const Button*      buy     = c.buy.Get();
        const SceneObject* check   = c.check.Get();
        const bool         isOwned = check && check->ActiveSelf();
        // A price equal to the balance is affordable: at price 50, a balance of 50 passes and 49
        // is too dear. An owned card is not dear at any balance.
        const bool         dear    = buy && !isOwned && balance < buy->argument;
        if (UiImage* i = c.card.Get()) i->color = isOwned ? ownedCard : dear ? dimmedCard : c.cardColour;
        if (UiImage* i = c.button.Get()) i->color = dear ? tooDearButton : c.buttonColour;
        // The fade starts from the remembered colour, so repeated repaints do not add up: alpha
        // 1.0 gives 0.45 each time.
        if (UiImage* i = c.badge.Get())
            i->color = dear ? Color(Vec3(c.badgeColour), c.badgeColour.w * 0.45f) : c.badgeColour;
        if (UiText* t = c.price.Get()) t->color = dear ? tooDearText : affordableText;
    }
}

} // namespace gym
