// GlyphAtlas: the UI font baked once into one coverage texture with stb_truetype (Latin-1), and
// the text measures the UI layout needs. Positions are in baked pixels: a line of text drawn
// `h` pixels high scales them by h / BakeSize().
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gym {

struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< quad relative to the pen on the baseline, y down
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; ///< in the atlas, 0..1
    float advance = 0;
};

class GlyphAtlas {
public:
    static constexpr int   kWidth    = 2048;
    static constexpr int   kHeight   = 1024;
    static constexpr float kBakeSize = 64.0f;

    // Reads the font file and bakes it; false with a message naming the file.
    bool Load(const std::filesystem::path& fontFile, std::string& error);

    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    float                       BakeSize() const { return kBakeSize; }
    float                       Ascent() const { return m_ascent; } ///< baseline below a line's top
    // The glyph of a code point; '?' for one the font lacks.
    const Glyph& Find(char32_t codePoint) const;
    // Width of a line in baked pixels.
    float LineWidth(std::u32string_view line) const;

    // UTF-8 to code points; a malformed byte reads as '?'.
    static std::u32string Decode(std::string_view utf8);

private:
    std::vector<uint8_t> m_pixels;
    std::vector<Glyph>   m_glyphs; // code points 32..255
    float                m_ascent = 0.0f;
};

} // namespace gym
