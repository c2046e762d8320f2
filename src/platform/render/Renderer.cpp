#include "platform/render/Renderer.h"

#include "platform/ui/UiSystem.h"

namespace gym {

void NullRenderer::DrawFrame(const FrameSource& frame) {
    m_stats = {};
    const Vec2 pixels = glm::max(frame.pixelSize, Vec2(1.0f));
    if (frame.scene) GatherScene(*frame.scene, pixels.x / pixels.y, m_list);
    else m_list.Clear();
    size_t shadowBatches = 0;
    for (size_t casters : m_list.casters) shadowBatches += casters > 0 ? 1 : 0;
    m_stats.instances      = m_list.InstanceCount();
    m_stats.worldDrawCalls = m_list.BatchCount() + static_cast<int>(shadowBatches);
    m_stats.uiQuads        = frame.ui ? frame.ui->Elements().size() + frame.overlay.size() : frame.overlay.size();
    m_stats.drawCalls      = m_stats.worldDrawCalls + (m_stats.uiQuads > 0 ? 1 : 0);
}

} // namespace gym
