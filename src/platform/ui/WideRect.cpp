/*
 * Exchanges a UiRect's placement with the alternative set held here when the window turns wide,
 * and back again.
 */
#include "platform/ui/WideRect.h"

#include <utility>

#include "platform/ui/UiRect.h"

namespace gym {

void WideRect::Describe(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("size", size);
    v.State("applied", m_applied);
}

void WideRect::Apply(UiRect& rect, bool wide) {
    // A second swap would undo the first, so a repeated call with the same flag must change
    // nothing.
    if (wide == m_applied) return;
    std::swap(rect.anchorMin, anchorMin);
    std::swap(rect.anchorMax, anchorMax);
    std::swap(rect.pivot, pivot);
    std::swap(rect.anchoredPosition, anchoredPosition);
    std::swap(rect.size, size);
    m_applied = wide;
}

} // namespace gym
