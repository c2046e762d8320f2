#include "platform/render/gl/GlyphAtlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace gym {

bool GlyphAtlas::Load(const std::filesystem::path& fontFile, std::string& error) {
    std::ifstream              in(fontFile, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo             info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "cannot read the font \"" + fontFile.string() + "\"";
        return false;
    }
    m_pixels.assign(static_cast<size_t>(kWidth) * kMaxHeight, 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, m_pixels.data(), kWidth, kMaxHeight, 0, 1, nullptr)) {
        error = "cannot bake the font \"" + fontFile.string() + "\"";
        return false;
    }
    stbtt_PackSetOversampling(&pack, 2, 1);
    std::vector<stbtt_packedchar> chars(UiFont::kLast - UiFont::kFirst + 1);
    const bool                    packed =
        stbtt_PackFontRange(&pack, data.data(), 0, UiFont::kBakeSize, static_cast<int>(UiFont::kFirst),
                            static_cast<int>(chars.size()), chars.data()) != 0;
    stbtt_PackEnd(&pack);
    if (!packed) {
        error = "the font \"" + fontFile.string() + "\" does not fit its atlas";
        return false;
    }
    // The rows below the lowest glyph stay empty: the texture keeps the rows in use and a blank
    // one under them, rounded up to a power of two (half of them for the UI font). A power of
    // two keeps every texture coordinate exactly what it would be in the full height, so the
    // text is drawn to the same pixels.
    int used = 0;
    for (const stbtt_packedchar& c : chars) used = std::max(used, static_cast<int>(c.y1));
    m_height = 1;
    while (m_height < used + 1 && m_height < kMaxHeight) m_height *= 2;
    m_pixels.resize(static_cast<size_t>(kWidth) * static_cast<size_t>(m_height));
    m_pixels.shrink_to_fit();
    std::vector<Glyph> glyphs(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        float              x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(chars.data(), kWidth, m_height, static_cast<int>(i), &x, &y, &q, 0);
        glyphs[i] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, x};
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = UiFont::kBakeSize / static_cast<float>(ascent - descent);
    m_font.Set(std::move(glyphs), static_cast<float>(ascent) * scale);
    return true;
}

} // namespace gym
