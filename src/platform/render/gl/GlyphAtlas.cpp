#include "platform/render/gl/GlyphAtlas.h"

#include <fstream>
#include <iterator>

#include <stb_rect_pack.h>
#include <stb_truetype.h>

namespace gym {

namespace {
constexpr char32_t kFirst = 32;
constexpr char32_t kLast  = 255;
} // namespace

bool GlyphAtlas::Load(const std::filesystem::path& fontFile, std::string& error) {
    std::ifstream in(fontFile, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        error = "cannot read the font \"" + fontFile.string() + "\"";
        return false;
    }
    m_pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, m_pixels.data(), kWidth, kHeight, 0, 1, nullptr)) {
        error = "cannot bake the font \"" + fontFile.string() + "\"";
        return false;
    }
    stbtt_PackSetOversampling(&pack, 2, 1);
    std::vector<stbtt_packedchar> chars(kLast - kFirst + 1);
    const bool packed = stbtt_PackFontRange(&pack, data.data(), 0, kBakeSize, static_cast<int>(kFirst),
                                            static_cast<int>(chars.size()), chars.data()) != 0;
    stbtt_PackEnd(&pack);
    if (!packed) {
        error = "the font \"" + fontFile.string() + "\" does not fit its atlas";
        return false;
    }
    m_glyphs.resize(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        float             x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(chars.data(), kWidth, kHeight, static_cast<int>(i), &x, &y, &q, 0);
        m_glyphs[i] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, x};
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = kBakeSize / static_cast<float>(ascent - descent);
    m_ascent          = static_cast<float>(ascent) * scale;
    return true;
}

const Glyph& GlyphAtlas::Find(char32_t codePoint) const {
    static const Glyph kNone;
    if (m_glyphs.empty()) return kNone;
    if (codePoint < kFirst || codePoint > kLast) codePoint = U'?';
    return m_glyphs[codePoint - kFirst];
}

float GlyphAtlas::LineWidth(std::u32string_view line) const {
    float w = 0.0f;
    for (char32_t c : line) w += Find(c).advance;
    return w;
}

std::u32string GlyphAtlas::Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b   = static_cast<unsigned char>(s[i]);
        int        len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : (b & (0x7F >> len));
        bool     ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(ok ? cp : U'?');
        i += ok ? static_cast<size_t>(len) : 1;
    }
    return out;
}

} // namespace gym
