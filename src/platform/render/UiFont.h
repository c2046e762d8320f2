// UiFont: the measures of the UI font that text layout needs, as plain data: each glyph's quad
// on the baseline and its place in the glyph atlas, the advance, the ascent. The GL backend
// bakes the font into its atlas and fills one of these; the UI draw list lays text out from it
// without any GPU, so the headless renderer and tests lay text out the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gym {

struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< quad relative to the pen on the baseline, baked pixels, y down
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; ///< in the atlas, 0..1
    float advance = 0;                    ///< baked pixels
};

class UiFont {
public:
    static constexpr char32_t kFirst    = 32;  ///< the first code point baked
    static constexpr char32_t kLast     = 255; ///< the last one (Latin-1)
    static constexpr float    kBakeSize = 64.0f;

    // `glyphs` holds the code points kFirst..kLast in order; `ascent` is in baked pixels.
    void Set(std::vector<Glyph> glyphs, float ascent);
    bool Empty() const { return m_glyphs.empty(); }

    float BakeSize() const { return kBakeSize; }
    float Ascent() const { return m_ascent; } ///< baseline below a line's top, baked pixels
    // The glyph of a code point; '?' for one the font lacks; an empty glyph without a font.
    const Glyph& Find(char32_t codePoint) const;
    // Width of a line in baked pixels.
    float LineWidth(std::u32string_view line) const;

    // UTF-8 to code points; a malformed byte reads as '?'.
    static std::u32string Decode(std::string_view utf8);

private:
    std::vector<Glyph> m_glyphs;
    float              m_ascent = 0.0f;
};

} // namespace gym
