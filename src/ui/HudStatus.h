// HudStatus: the HUD's level number, its progress bar toward the next zone (or the exit, once
// every zone is bought) and its pause button. Phones have no Escape key: the button asks the
// frontend for the same pause screen.
//
// The bar fills with the build spots of the current stage: the machines and fridges bought
// since the last zone over those plus the spots still open; at the exit, the part of its price
// paid. It shows nothing of the game's own state and changes none.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class NextLevelPlaceholder;
class ProgressBar;
class UiText;

class HudStatus : public ComponentOf<HudStatus> {
public:
    static constexpr std::string_view kTypeName = "HudStatus";

    Ref<UiText>      levelText;    ///< "LEVEL " and the level number
    Ref<ProgressBar> progressBar;  ///< toward the next zone or the exit
    Ref<UiText>      progressText; ///< what the bar leads to: "NEXT ZONE 2/5", "EXIT"

    void Describe(FieldVisitor& v) override;
    void Listen(Listeners& l) override;
    void OnStart() override;
    void OnFrame() override;

    // Bound to the HUD's pause button.
    void Pause();

    float Progress() const { return shownProgress; }

private:
    void MachineBought(SceneObject* machine);
    void ZoneBought(Vec3 where);
    void Recount();
    void Show();

    int32_t                            boughtInStage = 0; // machines and fridges since the last zone
    int32_t                            openSpots     = 0; // machine and fridge spots still open
    Ref<NextLevelPlaceholder>          exit;              // the exit, once placed
    float                              shownProgress = 0.0f;
    int32_t                            shownCaption  = -2; // what the caption shows, coded
    std::vector<NextLevelPlaceholder*> exits; // kept for the searches: no allocation after the first
    std::vector<SceneObject*>          spots;
};

} // namespace gym
