// UiDrawList: what one frame's UI looks like, as quads the GPU draws as they are. Gathering
// reads the laid-out UI (UiSystem's elements in drawing order) and the frontend's overlay, and
// decides everything about the look there: which shape an icon is drawn as, the rounded
// corners, the pressed look of a button under the held pointer, the part of a bar filled, the
// outline of a text and the text itself laid out into glyph quads of the font's atlas, and the
// depth of a world label's quads. The GL renderer uploads the vertices and draws the runs; the
// headless renderer counts the same quads.
//
//     GatherUi(frame, worldList, font, icons, list);
//     for (const UiRun& run : list.runs) ... draw run.count indices from run.first
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderTables.h"
#include "platform/render/UiFont.h"
#include "platform/ui/UiRect.h"

namespace gym {

struct DrawList;
struct FrameSource;

// One corner of a quad. The layout is the GL renderer's vertex format.
struct UiVertex {
    float pos[3];   ///< window pixels, y down; z: depth in clip space (-1 in front of everything)
    float local[2]; ///< 0..1 across the quad (shapes and fills); 0 for glyphs
    float uv[2];    ///< in the glyph atlas; 0 for shapes
    float color[4]; ///< RGBA, display colour
    float kind[4];  ///< x: UiShape; y: fill amount 0..1; z: FillDirection; w: corner radius, pixels
    float size[2];  ///< of the quad, pixels
};

// Which of the two UI programs draws a run: rectangles and glyphs are most of the UI and take
// the cheaper one; icons, and quads cut by a radial fill, the one that draws shapes.
enum class UiProgram : uint8_t { Plain, Shapes };

struct UiRun {
    UiProgram program = UiProgram::Plain;
    uint32_t  first   = 0; ///< the first index
    uint32_t  count   = 0; ///< indices (six a quad)
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;        ///< two triangles a quad, in drawing order
    std::vector<UiRun>    runs;           ///< consecutive quads of one program: a draw call each
    Vec2                  viewport{1.0f}; ///< window pixels the positions are in

    void   Clear();
    size_t QuadCount() const { return indices.size() / 6; }
    bool   Empty() const { return indices.empty(); }

    // Scratch of the text layout, kept between frames.
    std::u32string                   text;
    std::vector<std::u32string_view> lines;
};

// The shape a quad's vertices ask the shapes program to draw (UiVertex::kind.x).
inline constexpr float kGlyphKind = 1.0f;

// Fills `out` (cleared first) with the frame's UI and overlay. `world` gives the camera that
// world labels are placed in depth with; `font` lays text out (an empty font: no glyphs);
// `icons` names the shapes icons are drawn as.
void GatherUi(const FrameSource& frame, const DrawList& world, const UiFont& font, const IconTable& icons,
              UiDrawList& out);

// Lays `text` out into glyph quads in `rect` (window pixels) through `transform`, lines
// `pixelHeight` high, anchored at `align` (0, 0 top-left), shrunk to fit the rectangle.
void AddTextQuads(UiDrawList& out, const UiFont& font, std::string_view text, const PixelRect& rect,
                  const glm::mat3& transform, float pixelHeight, Vec2 align, const Color& color, float depth);

} // namespace gym
