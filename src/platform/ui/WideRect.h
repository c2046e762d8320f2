// WideRect: where an element stands in a window wider than tall. A layout made for a phone held
// upright keeps its UiRect; an element that must move or change its size when the phone is
// turned (a grid of cards that becomes two rows) carries a WideRect beside it with the values
// to use then. While the window is wide, the UI system trades the five values of the two
// components, so UiRect holds what is laid out (and what code and the driver read) and WideRect
// the values of the other orientation; turned upright again, they trade back.
#pragma once

#include "platform/scene/Component.h"

namespace gym {

class UiRect;

class WideRect final : public ComponentOf<WideRect> {
public:
    static constexpr std::string_view kTypeName = "WideRect";

    Vec3 anchorMin{0.5f, 0.5f, 0.0f}; ///< as UiRect's, in a wide window. [0, 1]
    Vec3 anchorMax{0.5f, 0.5f, 0.0f}; ///< as UiRect's, in a wide window. [0, 1]
    Vec3 pivot{0.5f, 0.5f, 0.0f};     ///< as UiRect's, in a wide window. [0, 1]
    Vec3 anchoredPosition{0.0f};      ///< as UiRect's, in a wide window, canvas units (y down)
    Vec3 size{100.0f, 100.0f, 0.0f};  ///< as UiRect's, in a wide window, canvas units

    void Describe(FieldVisitor& v) override;

    // Brings `rect` (the UiRect of the same object) to the values for a wide or an upright
    // window; nothing happens while it already has them.
    void Apply(UiRect& rect, bool wide);
    bool Applied() const { return m_applied; } ///< UiRect holds the wide values now

private:
    bool m_applied = false;
};

} // namespace gym
