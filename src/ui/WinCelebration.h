// WinCelebration: the win screen's confetti and its short summary: the level just won and the
// money earned in it (kept by Effects while the level was played). The confetti are the
// screen's own pieces, moved in normalized screen units on the game's clock, so they fall the
// same in any window and in a replay.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace gym {

class Effects;
class UiRect;
class UiText;

class WinCelebration : public ComponentOf<WinCelebration> {
public:
    static constexpr std::string_view kTypeName = "WinCelebration";

    Ref<UiText>      title;    ///< "LEVEL n COMPLETE!"
    Ref<UiText>      summary;  ///< "MONEY EARNED: m"
    Ref<SceneObject> confetti; ///< the pieces are its children
    Ref<Effects>     effects;  ///< what was played and earned

    void Describe(FieldVisitor& v) override;
    void OnActivate() override;
    void OnFrame() override;

private:
    struct Piece {
        Ref<UiRect>      rect;
        Ref<SceneObject> object;
        float            x = 0.0f, y = 0.0f, fall = 0.3f, sway = 0.0f, spin = 0.0f, phase = 0.0f;
    };
    float Random01();

    std::vector<Piece> pieces;
    float              age  = 0.0f;
    uint32_t           seed = 0x2545F491u;
};

} // namespace gym
