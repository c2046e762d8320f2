/*
 * Turns a frame's laid-out elements and overlay items into one list of vertices, indices and runs.
 * GatherUi clears the list, walks the elements in their order, image before text, and adds the
 * overlay last. Images and text both end in AddQuad, which appends four vertices and six indices
 * and opens a new run when the program changes. Drawing order is the order of those appends, so
 * moving a step changes what covers what. The list's text and lines are scratch that text layout
 * overwrites.
 */
#include "platform/render/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WorldLabel.h"

namespace gym {

namespace {

// The 1 makes the matrix's third column count as a shift; the third result is dropped without a
// divide, so transforms are taken as affine.
Vec2 Apply(const glm::mat3& t, Vec2 p) { return Vec2(t * Vec3(p, 1.0f)); }

void AddQuad(UiDrawList& out, const Vec2 corners[4], const Vec2 local[4], const Vec2 uv[4],
             const Color& color, const Vec4& kind, Vec2 size, float depth) {
    // Taken before the vertices go in: the second quad has base 4 and indices 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (int i = 0; i < 4; ++i) {
        UiVertex v{};
        v.pos[0]   = corners[i].x;
        v.pos[1]   = corners[i].y;
        v.pos[2]   = depth;
        v.local[0] = local[i].x;
        v.local[1] = local[i].y;
        v.uv[0]    = uv[i].x;
        v.uv[1]    = uv[i].y;
        std::memcpy(v.color, glm::value_ptr(color), sizeof v.color);
        std::memcpy(v.kind, glm::value_ptr(kind), sizeof v.kind);
        v.size[0] = size.x;
        v.size[1] = size.y;
        out.vertices.push_back(v);
    }
    // Which program draws it: plain for rectangles and glyphs, unless a radial fill cuts them.
    const UiProgram program =
        kind.x < 1.5f && (kind.y >= 0.999f || kind.z < 3.5f) ? UiProgram::Plain : UiProgram::Shapes;
    // Only neighbouring quads share a run, which keeps the order: rectangle, glyph, star,
    // rectangle makes three runs. The start must be read before the indices below are added.
    if (out.runs.empty() || out.runs.back().program != program)
        out.runs.push_back({program, static_cast<uint32_t>(out.indices.size()), 0});
    out.runs.back().count += 6;
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Only the corners go through the transform; size and local stay those of the upright rectangle,
// so rounding and fill turn with the quad. An empty or inverted rectangle adds nothing.
void AddImage(UiDrawList& out, const PixelRect& rect, const glm::mat3& transform, const Color& color,
              UiShape shape, float fill, int fillDirection, float radius, float depth) {
    const Vec2 size = rect.Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const Vec2 corners[4] = {Apply(transform, rect.min), Apply(transform, {rect.max.x, rect.min.y}),
                             Apply(transform, rect.max), Apply(transform, {rect.min.x, rect.max.y})};
    const Vec2 local[4]   = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec2 uv[4]      = {};
    AddQuad(out, corners, local, uv, color,
            Vec4(static_cast<float>(shape), fill, static_cast<float>(fillDirection), radius), size, depth);
}

// World labels are drawn at the depth of the point they follow, brought this much nearer the
// camera: a wall in front hides them, the object they hang on does not cut into them.
constexpr float kLabelLift = 1.0f;

// The depth a UI element is drawn at: its world label's point, or -1 (in front).
float LabelDepth(const SceneObject& element, const DrawList& world) {
    // The nearest enabled label up the parent chain decides; a disabled one is passed over.
    for (const SceneObject* o = &element; o; o = o->Parent()) {
        const WorldLabel* label = o->Get<WorldLabel>();
        if (!label || !label->IsEnabled()) continue;
        const std::optional<Vec3> point = label->WorldPoint();
        if (!point || !world.hasCamera) return -1.0f;
        const Vec3  toward = world.cameraPosition - *point;
        const float gap    = glm::length(toward);
        // At a gap of 5 the point moves a fifth of the way and ends 4 from the camera. At 1 or
        // less it becomes the camera position, which also avoids dividing by zero.
        const Vec3  lifted = gap > kLabelLift ? *point + toward * (kLabelLift / gap) : world.cameraPosition;
        const Vec4  clip   = world.projection * world.view * Vec4(lifted, 1.0f);
        // The clamp keeps a label beyond the near or far plane from being clipped away.
        return clip.w > 0.0f ? std::clamp(clip.z / clip.w, -1.0f, 1.0f) : -1.0f;
    }
    return -1.0f;
}

// A rectangle that covers the window keeps square corners.
bool CoversWindow(Vec2 size, Vec2 window) { return size.x >= window.x * 0.98f && size.y >= window.y * 0.98f; }

} // namespace

void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    runs.clear();
}

void AddTextQuads(UiDrawList& out, const UiFont& font, std::string_view text, const PixelRect& rect,
                  const glm::mat3& transform, float pixelHeight, Vec2 align, const Color& color,
                  float depth) {
    if (text.empty() || pixelHeight <= 0.0f || color.w <= 0.0f || font.Empty()) return;
    // The lines are views into this string, so it must stay unchanged until the last quad is out.
    out.text = UiFont::Decode(text);
    out.lines.clear();
    const std::u32string& all = out.text;
    // Text ending in a newline gets an empty last line, which still takes up height; there is at
    // least one line.
    for (size_t start = 0;;) {
        const size_t end = all.find(U'\n', start);
        out.lines.emplace_back(
            std::u32string_view(all).substr(start, end == std::u32string::npos ? end : end - start));
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    float widest = 0.0f;
    for (auto line : out.lines) widest = std::max(widest, font.LineWidth(line));
    // Shrinks a text that would not fit its rectangle, so it stays whole and inside.
    float      scale = pixelHeight / font.BakeSize();
    const Vec2 space = rect.Size();
    // One scale serves the whole text: 200 baked pixels at 0.5 need 100, so a width of 80 lowers
    // it to 0.4.
    if (widest * scale > space.x && widest > 0.0f) scale = space.x / widest;
    const float lineHeight = font.BakeSize() * scale;
    const float block      = lineHeight * static_cast<float>(out.lines.size());
    // The block may be 15% taller than the rectangle: 40 pixels allow 46. The factor applies on
    // top of the width shrink.
    if (block > space.y * 1.15f && block > 0.0f) scale *= space.y * 1.15f / block;
    const float lh      = font.BakeSize() * scale;
    // align.y shares out the spare height, which may be negative: a block of 46 in 40, centred,
    // starts 3 above the rectangle.
    const float top0    = rect.min.y + (space.y - lh * static_cast<float>(out.lines.size())) * align.y;
    const Vec2  zero[4] = {};
    for (size_t l = 0; l < out.lines.size(); ++l) {
        float       x        = rect.min.x + (space.x - font.LineWidth(out.lines[l]) * scale) * align.x;
        const float baseline = top0 + lh * static_cast<float>(l) + font.Ascent() * scale;
        for (char32_t c : out.lines[l]) {
            const Glyph& g = font.Find(c);
            // A glyph without width adds no quad but still moves the pen.
            if (g.x1 > g.x0) {
                const Vec2 a(x + g.x0 * scale, baseline + g.y0 * scale),
                    b(x + g.x1 * scale, baseline + g.y1 * scale);
                const Vec2 corners[4] = {Apply(transform, a), Apply(transform, {b.x, a.y}),
                                         Apply(transform, b), Apply(transform, {a.x, b.y})};
                const Vec2 uv[4]      = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
                AddQuad(out, corners, zero, uv, color, Vec4(kGlyphKind, 1.0f, 0.0f, 0.0f), b - a, depth);
            }
            x += g.advance * scale;
        }
    }
}

void GatherUi(const FrameSource& frame, const DrawList& world, const UiFont& font, const IconTable& icons,
              UiDrawList& out) {
    out.Clear();
    // At least one pixel a side, since the UI vertex shader divides by it.
    const Vec2 window = glm::max(frame.windowSize, Vec2(1.0f));
    out.viewport      = window;
    if (frame.ui) {
        for (const UiElement& e : frame.ui->Elements()) {
            const SceneObject* object = e.object.Get();
            if (!object) continue;
            const float depth = LabelDepth(*object, world);
            if (const UiImage* image = object->Get<UiImage>(); image && image->color.w > 0.0f) {
                Color       color  = image->color;
                const Vec2  size   = e.rect.Size();
                // A 200 by 60 image at scale 1 gets min(15, 28) = 15; a 400 by 200 one is held at
                // 28.
                const float radius = CoversWindow(size, window)
                                         ? 0.0f
                                         : std::min(std::min(size.x, size.y) * 0.25f, 28.0f * e.scale);
                if (const Button* button = object->Get<Button>()) {
                    const PointerState& p = frame.input.pointer;
                    if (button->CanPress() && p.held && e.rect.Contains(p.position)) {
                        color = Color(Vec3(color) * 0.78f, color.w); // the pressed look
                    }
                }
                AddImage(out, e.rect, e.transform, color, icons.ShapeOf(image->icon), image->FillAmount(),
                         static_cast<int>(image->fillDirection), radius, depth);
            }
            if (const UiText* text = object->Get<UiText>()) {
                const float width = std::clamp(text->outlineWidth, 0.0f, 16.0f) * e.scale;
                if (text->outlineColor.w > 0.0f && width > 0.0f && text->color.w > 0.0f) {
                    // The outline: the text in its colour, shifted round the glyphs in eight
                    // directions, under the text itself.
                    Color outline = text->outlineColor;
                    // Fading the text fades its outline too: 0.8 under a text at 0.5 gives 0.4.
                    outline.w *= text->color.w;
                    for (int k = 0; k < 8; ++k) {
                        const float a = static_cast<float>(k) * 0.7853982f;
                        glm::mat3   shifted(1.0f);
                        // The third column is the shift. Multiplied on the right, it acts in the
                        // element's own space, before the element's transform.
                        shifted[2] = glm::vec3(std::cos(a) * width, std::sin(a) * width, 1.0f);
                        AddTextQuads(out, font, text->text, e.rect, e.transform * shifted,
                                     text->fontSize * e.scale, text->AlignmentPoint(), outline, depth);
                    }
                }
                AddTextQuads(out, font, text->text, e.rect, e.transform, text->fontSize * e.scale,
                             text->AlignmentPoint(), text->color, depth);
            }
        }
    }
    // Overlay rectangles are already in window pixels, hence the identity; depth -1 and the last
    // place in the list put them over the elements.
    for (const OverlayItem& item : frame.overlay) {
        const glm::mat3 identity(1.0f);
        if (item.color.w > 0.0f) {
            // A shade over the whole window keeps square corners, as the UI's full-screen ones do.
            const Vec2 size = item.rect.Size();
            AddImage(out, item.rect, identity, item.color, icons.ShapeOf(item.icon), 1.0f, 0,
                     CoversWindow(size, window) ? 0.0f : std::min(size.x, size.y) * 0.25f, -1.0f);
        }
        AddTextQuads(out, font, item.text, item.rect, identity, item.fontSize, Vec2(0.5f), item.textColor,
                     -1.0f);
    }
}

} // namespace gym
