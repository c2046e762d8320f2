/*
 * Holds the baked glyph table and answers lookups, line widths and UTF-8 decoding for text layout;
 * Set must come first, or Find gives an empty glyph.
 */
#include "platform/render/UiFont.h"

namespace gym {

void UiFont::Set(std::vector<Glyph> glyphs, float ascent) {
    m_glyphs = std::move(glyphs);
    // Forced to 224 entries, so Find's index is in range whatever was passed in.
    m_glyphs.resize(kLast - kFirst + 1);
    m_ascent = ascent;
}

const Glyph& UiFont::Find(char32_t codePoint) const {
    static const Glyph kNone;
    if (m_glyphs.empty()) return kNone;
    if (codePoint < kFirst || codePoint > kLast) codePoint = U'?';
    return m_glyphs[codePoint - kFirst];
}

float UiFont::LineWidth(std::u32string_view line) const {
    float w = 0.0f;
    for (char32_t c : line) w += Find(c).advance;
    return w;
}

std::u32string UiFont::Decode(std::string_view s) {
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
        // Two bytes keep the lead's low five bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        char32_t cp = len == 1 ? b : (b & (0x7F >> len));
        bool     ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(ok ? cp : U'?');
        // A bad sequence gives up its lead byte alone; the rest is decoded afresh.
        i += ok ? static_cast<size_t>(len) : 1;
    }
    return out;
}

} // namespace gym
