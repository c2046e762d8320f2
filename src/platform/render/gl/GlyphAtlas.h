// GlyphAtlas: the UI font baked once into one coverage texture with stb_truetype (Latin-1).
// The measures the UI layout needs go into a UiFont (platform/render/UiFont.h), plain data
// that the draw list lays text out from; the pixels are uploaded by the GL renderer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/UiFont.h"

namespace gym {

class GlyphAtlas {
public:
    static constexpr int kWidth     = 2048;
    static constexpr int kMaxHeight = 1024; ///< the glyphs are packed into this, then cut to Height()

    // Reads the font file and bakes it; false with a message naming the file.
    bool Load(const std::filesystem::path& fontFile, std::string& error);

    // kWidth x Height() coverage bytes, rows top first; empty after ReleasePixels().
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    // Rows holding glyphs and a blank one below them, rounded up to a power of two.
    int           Height() const { return m_height; }
    const UiFont& Font() const { return m_font; }
    // Frees the pixels once they are in a texture; the font's measures stay.
    void ReleasePixels() { std::vector<uint8_t>().swap(m_pixels); }

private:
    std::vector<uint8_t> m_pixels;
    UiFont               m_font;
    int                  m_height = 0;
};

} // namespace gym
