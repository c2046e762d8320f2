/*
 * Shows the level number and, through a bar and a caption, how far the player is toward the next
 * zone or the exit. Purchase events update the counts through Recount, which searches the scene;
 * Show runs each frame, works out the progress from those counts and the GameManager, and touches
 * the widgets only when something changed.
 */
#include "ui/HudStatus.h"

#include <algorithm>
#include <string>

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/LevelRule.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Listeners.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/UiText.h"
#include "ui/OnBoardingManager.h"
#include "unlocks/NextLevelPlaceholder.h"

namespace gym {

void HudStatus::Describe(FieldVisitor& v) {
    v.Field("levelText", levelText);
    v.Field("progressBar", progressBar);
    v.Field("progressText", progressText);
    v.State("boughtInStage", boughtInStage);
    v.State("openSpots", openSpots);
    v.Op<&HudStatus::Pause>("Pause");
}

void HudStatus::Listen(Listeners& l) {
    l.On<&HudStatus::MachineBought>(EventManager::OnNewMachine());
    l.On<&HudStatus::ZoneBought>(EventManager::OnSpawnNewZone());
}

// Recount must come before Show, which reads the counts and the exit it finds.
void HudStatus::OnStart() {
    exits.reserve(4);
    spots.reserve(32);
    if (UiText* text = levelText.Get()) text->SetText("LEVEL " + std::to_string(StoredLevel()));
    Recount();
    Show();
}

void HudStatus::OnFrame() { Show(); }

void HudStatus::Pause() {
    if (Engine* engine = Engine::Current()) engine->RequestPause();
}

void HudStatus::MachineBought(SceneObject*) {
    ++boughtInStage;
    Recount();
}

// A new zone starts a new stage, so the machines bought before it no longer count.
void HudStatus::ZoneBought(Vec3) {
    boughtInStage = 0;
    Recount();
}

void HudStatus::Recount() {
    FindAllWithTag(tags::MACHINEPLACEHOLDER, spots);
    openSpots = static_cast<int32_t>(spots.size());
    // The spot the guide keeps hidden until the first money comes is open all the same.
    if (const OnBoardingManager* guide = OnBoardingManager::Instance()) {
        const SceneObject* hidden = guide->treadmillplaceholder.Get();
        // Only an inactive spot is added here.
        if (hidden && !hidden->ActiveInHierarchy() && hidden->HasTag(tags::MACHINEPLACEHOLDER)) ++openSpots;
    }
    exits.clear();
    FindAllComponents<NextLevelPlaceholder>(exits);
    // Show tests this reference first, so it decides between exit and zone progress; with several
    // exits the first one found is used.
    exit = exits.empty() ? Ref<NextLevelPlaceholder>() : Ref<NextLevelPlaceholder>(exits.front());
}

void HudStatus::Show() {
    const GameManager* game  = GameManager::Instance();
    const int32_t      zones = game ? game->nbractivatedzones : 0;
    const int32_t      total = game ? game->maxnbractivatedzones : 0;
    float              value = 0.0f;
    const char*        label = "EXIT";
    if (const NextLevelPlaceholder* door = exit.Get()) {
        const int32_t full = NextLevelPlaceholder::PriceOf(StoredLevel());
        // The paid share of the full price: with 100 left of 400 the bar stands at 0.75. A full
        // price of 0 counts as paid.
        value = full > 0 ? 1.0f - static_cast<float>(door->Price()) / static_cast<float>(full) : 1.0f;
    } else if (zones >= total && total > 0) {
        value = 1.0f; // the exit is won already, or about to be placed
    } else {
        // Two machines bought and three spots open give 2 / 5 = 0.4. With nothing bought and
        // nothing open the bar is full.
        const int32_t all = boughtInStage + openSpots;
        value             = all > 0 ? static_cast<float>(boughtInStage) / static_cast<float>(all) : 1.0f;
        label             = nullptr;
    }
    shownProgress = std::clamp(value, 0.0f, 1.0f);
    if (ProgressBar* bar = progressBar.Get(); bar && bar->Value() != shownProgress)
        bar->SetValue(shownProgress);
    // Only a change builds a new string: most frames show what the last one did.
    const int32_t caption = label ? -1 : std::min(zones + 1, std::max(total, 1)) * 1000 + total;
    // The key packs both numbers of the caption: one zone active out of five gives 2 * 1000 + 5 =
    // 2005 and the text "NEXT ZONE 2/5". The exit caption is -1, which no zone caption produces.
    if (caption != shownCaption) {
        shownCaption = caption;
        if (UiText* text = progressText.Get())
            text->SetText(label ? std::string(label)
                                : "NEXT ZONE " + std::to_string(zones + 1) + "/" + std::to_string(total));
    }
}

} // namespace gym
