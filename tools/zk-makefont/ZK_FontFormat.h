// The bitmap font's files as the engine's font loader reads them from a
// library archive: the glyph table "font.dat" and one page image "fontp%i.tga"
// per texture page. Writers only (the tool zk-makefont uses them); every field
// is written one by one, little-endian.
//
// "font.dat", 5260 bytes:
//   0-127     font name (text, zero-padded, at most 127 characters kept); the
//             engine names the page textures after it
//   128-131   number of pages (int32)
//   132-135   first character code with a glyph (int32)
//   136-139   last character code with a glyph (int32)
//   140-5259  256 letter records in character-code order, 20 bytes each:
//             page (int32), then left, top, right, bottom texture coordinates
//             on that page (float32 each)
// The engine measures a glyph as trunc(256 x (right - left)) - 1 by
// trunc(256 x (bottom - top)) - 1 pixels: pages are 256 x 256 and a letter's
// rectangle holds one column and one row more than it prints.
//
// "fontp%i.tga": 256 x 256, uncompressed 32-bit true colour with 8 alpha bits,
// rows from the bottom; pixels blue, green, red, alpha.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Zelkor {

constexpr int ZK_FONT_NAME_SIZE = 128;
constexpr int ZK_FONT_LETTERS = 256;
constexpr int ZK_FONT_LETTER_SIZE = 20;
constexpr int ZK_FONT_FILE_SIZE = ZK_FONT_NAME_SIZE + 12 + ZK_FONT_LETTERS * ZK_FONT_LETTER_SIZE;
constexpr int ZK_FONT_PAGE_SIDE = 256;

struct ZKFontLetterRecord {
    std::int32_t Page = 0;
    float UL = 0, VT = 0, UR = 0, VB = 0;
};

struct ZKFontFileRecord {
    std::string Name;
    std::int32_t NumPages = 0;
    std::int32_t FirstChar = 0;
    std::int32_t LastChar = 0;
    std::array<ZKFontLetterRecord, ZK_FONT_LETTERS> Letters{};
};

namespace FontFormatDetail {
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}
inline void PutFloat(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(out, bits);
}
} // namespace FontFormatDetail

inline std::vector<std::uint8_t> ZKWriteFontFile(const ZKFontFileRecord& font) {
    using namespace FontFormatDetail;
    std::vector<std::uint8_t> out(ZK_FONT_NAME_SIZE, 0);
    const std::size_t kept = std::min<std::size_t>(font.Name.size(), ZK_FONT_NAME_SIZE - 1);
    std::memcpy(out.data(), font.Name.data(), kept);
    Put32(out, static_cast<std::uint32_t>(font.NumPages));
    Put32(out, static_cast<std::uint32_t>(font.FirstChar));
    Put32(out, static_cast<std::uint32_t>(font.LastChar));
    for (const ZKFontLetterRecord& letter : font.Letters) {
        Put32(out, static_cast<std::uint32_t>(letter.Page));
        PutFloat(out, letter.UL);
        PutFloat(out, letter.VT);
        PutFloat(out, letter.UR);
        PutFloat(out, letter.VB);
    }
    return out;
}

// A page image from 8-bit coverage (side x side, rows from the top): white
// pixels whose alpha is the coverage, so the letters take the colour they are
// drawn with and blend by their alpha.
inline std::vector<std::uint8_t> ZKWriteFontPage(const std::vector<std::uint8_t>& coverage,
                                                 int side = ZK_FONT_PAGE_SIDE) {
    std::vector<std::uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    out[12] = static_cast<std::uint8_t>(side);
    out[13] = static_cast<std::uint8_t>(side >> 8);
    out[14] = static_cast<std::uint8_t>(side);
    out[15] = static_cast<std::uint8_t>(side >> 8);
    out[16] = 32;
    out[17] = 8; // alpha bits; origin at the bottom left
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * side + x;
            const std::uint8_t a = at < coverage.size() ? coverage[at] : 0;
            out.insert(out.end(), {255, 255, 255, a});
        }
    return out;
}

} // namespace Zelkor
