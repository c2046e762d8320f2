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
    static constexpr int kWidth  = 2048;
    static constexpr int kHeight = 1024;

    // Reads the font file and bakes it; false with a message naming the file.
    bool Load(const std::filesystem::path& fontFile, std::string& error);

    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    const UiFont&               Font() const { return m_font; }

private:
    std::vector<uint8_t> m_pixels;
    UiFont               m_font;
};

} // namespace gym
