/*
 * Gathers a frame's world and UI into lists and counts the draw calls they would take.
 */
#include "platform/render/Renderer.h"

namespace gym {

void NullRenderer::DrawFrame(const FrameSource& frame) {
    m_stats           = {};
    // At least one pixel each way, so a surface of height 0 cannot divide by zero.
    const Vec2 pixels = glm::max(frame.pixelSize, Vec2(1.0f));
    if (frame.scene)
        GatherScene(*frame.scene, pixels.x / pixels.y, m_tables.poses, m_list);
    else
        m_list.Clear();
    static const UiFont kNoFont;
    GatherUi(frame, m_list, m_font ? *m_font : kNoFont, m_tables.icons, m_ui);
    size_t shadowBatches = 0;
    // A shape with shadow casters costs one extra call, for the shadow pass.
    for (size_t casters : m_list.casters) shadowBatches += casters > 0 ? 1 : 0;
    m_stats.instances      = m_list.InstanceCount();
    m_stats.worldDrawCalls = m_list.hasCamera ? m_list.BatchCount() + static_cast<int>(shadowBatches) : 0;
    m_stats.uiQuads        = m_ui.QuadCount();
    m_stats.drawCalls      = m_stats.worldDrawCalls + static_cast<int>(m_ui.runs.size());
}

} // namespace gym
