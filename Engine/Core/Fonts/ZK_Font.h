// Bitmap fonts: ZKFont, a glyph table ("font.dat") with one TGA page image per
// texture page read from a font library, each page shown through a one-quad
// sprite and its overlay entity; and ZKFontEngine, the engine's one text
// printer (ZKEngine::Font) that measures letters and prints them as overlays.
#pragma once

#include <cstdint>

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKEntity;
class ZKMaterial;
class ZKObject;
class ZKTexture;

// One character's glyph: its page and texture rectangle.
struct ZK_FONT_LETTER {
    std::int32_t Page;
    float UL, VT, UR, VB;
};

struct ZK_FONT_PAGE_DATA {
    ZKTexture* Texture = nullptr;
    ZKMaterial* Material = nullptr;
    ZKObject* Sprite = nullptr;
    ZKEntity* Overlay = nullptr;
};

// "font.dat": the layout and its checks (one reader, used by ZKFont::Load).
struct ZKFontFile {
    static constexpr int NameBytes = 128;
    static constexpr int LetterBytes = 20;
    static constexpr int Size = NameBytes + 12 + 256 * LetterBytes; // 5260
    static constexpr int MaxPages = 256;

    char Name[NameBytes + 1] = {};
    std::int32_t NumPages = 0;
    std::int32_t FirstChar = 0;
    std::int32_t LastChar = 0;
    ZK_FONT_LETTER Letters[256] = {};

    // Reads the little-endian record from `size` bytes; false (with the
    // reason) when the bytes are too few or a count, character range, page
    // number or texture rectangle is impossible.
    bool Read(const std::uint8_t* data, std::size_t size, const char** reason);
};

class ZKFont : public ZKEngineResource {
public:
    ZKFont() = default;
    ~ZKFont() override;
    ZKFont(const ZKFont&) = delete;
    ZKFont& operator=(const ZKFont&) = delete;

    void Load(const char* path);
    void InitializeOverlay(int page);

    ZK_FONT_LETTER Letters[256] = {};
    std::int32_t LastChar = 0;
    std::int32_t FirstChar = 0;
    std::int32_t NumPages = 0;
    ZK_FONT_PAGE_DATA* Pages = nullptr;
    char FontName[ZKFontFile::NameBytes + 1] = {};
};

// Plain record inside the engine; it starts zeroed.
class ZKFontEngine {
public:
    void SetScale(float scale) { Scale = scale; }
    void SetSpacing(int spacing) { Spacing = spacing; }
    void SetFont(ZKFont* font) { Font = font; }
    void SetDepth(float z) { Depth = z; }
    void SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { Red = r, Green = g, Blue = b; }
    long GetLetterWidth(std::uint8_t c) const;
    long GetLetterHeight(std::uint8_t c) const;
    long GetStringWidth(const char* text) const;
    long PrintChar(long x, long y, float z, std::uint8_t c);
    void Print(long x, long y, const char* text);

    float Scale = 0;
    ZKFont* Font = nullptr;
    float Depth = 0;
    int Spacing = 0;
    std::uint8_t Blue = 0, Green = 0, Red = 0;

private:
    // The selected font's glyph of c, or null when c has none.
    const ZK_FONT_LETTER* Letter(std::uint8_t c) const;
    long Advance(const ZK_FONT_LETTER& letter) const;
};

} // namespace Zelkor
