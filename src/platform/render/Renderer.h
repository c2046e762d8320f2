// Renderer: draws a frame of the game (the world, its UI, and overlay items the frontend adds
// on top) into the window's drawing surface. The windowed game uses the GL renderer
// (platform/render/gl/); headless there is the NullRenderer, which gathers the same draw data
// (the world's instances, the UI's quads) and counts it, so that the same frame code runs with
// and without a GPU. Both renderers only draw what the draw lists hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/render/RenderTables.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/UiRect.h"

namespace gym {

class Scene;
class UiSystem;

// A piece of UI drawn by the frontend itself on top of everything (the pause overlay).
struct OverlayItem {
    PixelRect   rect;        ///< window pixels
    Color       color{1.0f}; ///< of the rectangle; alpha 0: no rectangle
    std::string icon;        ///< as a UiImage's icon
    std::string text;
    float       fontSize = 24.0f; ///< window pixels
    Color       textColor{1.0f};
};

struct RenderStats {
    int    worldDrawCalls = 0; ///< the shadow and colour passes of the world
    int    drawCalls      = 0; ///< everything, UI included
    size_t instances      = 0; ///< models drawn
    size_t uiQuads        = 0; ///< rectangles and glyphs
};

// What the frame is drawn from.
struct FrameSource {
    const Scene*                 scene = nullptr;
    const UiSystem*              ui    = nullptr;
    FrameInput                   input;            ///< pointer (for the pressed look of buttons)
    Vec2                         windowSize{1.0f}; ///< the UI's pixels
    Vec2                         pixelSize{1.0f};  ///< the surface's pixels (high-DPI: more)
    std::span<const OverlayItem> overlay;
    double                       time = 0.0; ///< game time, for effects that move on their own
};

class Renderer {
public:
    virtual ~Renderer()                                     = default;
    virtual void        DrawFrame(const FrameSource& frame) = 0;
    virtual RenderStats Stats() const                       = 0;
    // The last frame's pixels, RGBA rows from the top; false when there are none.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
};

// Headless: gathers the world and the UI as the GL renderer does and counts their batches and
// quads; no pixels. Without a font its texts lay out no glyphs.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(const RenderTables& tables, const UiFont* font = nullptr)
        : m_tables(tables), m_font(font) {}

    void              DrawFrame(const FrameSource& frame) override;
    RenderStats       Stats() const override { return m_stats; }
    bool              ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
    const DrawList&   LastList() const { return m_list; }
    const UiDrawList& LastUi() const { return m_ui; }

private:
    const RenderTables& m_tables;
    const UiFont*       m_font;
    DrawList            m_list;
    UiDrawList          m_ui;
    RenderStats         m_stats;
};

} // namespace gym
