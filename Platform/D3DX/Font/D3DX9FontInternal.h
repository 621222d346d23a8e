// The pieces behind ID3DXFont: the text layout (lines, word breaks, tabs,
// alignment; pure, D3DX9FontLayout.cpp), the face (fontconfig's choice opened
// with FreeType, its metrics and glyph bitmaps; D3DX9FontFace.cpp). The font
// object itself (D3DX9Font.cpp) packs the glyphs into pages and draws them.
#pragma once

#include "D3DX/Font/D3DX9Font.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::D3DXFont {

// ---- Layout ---------------------------------------------------------------------------
struct PlacedChar {
    char32_t ch;
    int x; // pen position, pixels from the left of the target
};
struct PlacedLine {
    std::vector<PlacedChar> chars;
    int left;  // where the line starts
    int top;   // top of the line's cell
    int width; // pixels, without the blanks a word break dropped or left at the end
};
struct TextLayout {
    std::vector<PlacedLine> lines;
    int width = 0;  // widest line
    int height = 0; // lines times the line height
    int result = 0; // what DrawTextA returns
    RECT bounds{};  // the rectangle DT_CALCRECT hands back
};

// Advance of one character in pixels.
using AdvanceOf = std::function<int(char32_t)>;

// Lays out the text in the rectangle (null: at (0, 0), no width) by the DT_
// flags; tabs stop every tabWidth pixels when DT_EXPANDTABS is given.
TextLayout LayoutText(std::u32string_view text, DWORD format, const RECT* rect, int lineHeight,
                      int tabWidth, const AdvanceOf& advance);

// Windows-1251 bytes (count -1: up to the terminating zero) as code points.
std::u32string WidenText(LPCSTR text, INT count);

// ---- Face ----------------------------------------------------------------------------
struct FaceMetrics {
    int ascent = 0, descent = 0; // pixels above and below the baseline
    int internalLeading = 0, externalLeading = 0;
    int averageWidth = 0, maxWidth = 0;
};

struct GlyphBitmap {
    int left = 0, top = 0; // from the pen to the bitmap's left, from the baseline up to its top
    int width = 0, height = 0;
    std::vector<unsigned char> coverage; // width x height, rows from the top
};

class Face {
public:
    virtual ~Face() = default;
    virtual const FaceMetrics& Metrics() const = 0;
    virtual unsigned GlyphCount() const = 0;
    virtual unsigned GlyphIndex(char32_t ch) = 0; // 0: the missing glyph
    virtual int Advance(unsigned glyph) = 0;
    virtual bool Render(unsigned glyph, GlyphBitmap& bitmap) = 0;
};

// The face fontconfig chooses for the name (UTF-8), weight and slant, sized as
// D3DXCreateFontA describes. Null when no face can be opened at all.
std::unique_ptr<Face> OpenFace(const std::string& name, INT height, UINT width, UINT weight,
                               bool italic);
// The file fontconfig chooses (for tests and diagnostics); empty when none.
std::string MatchFaceFile(const std::string& name, UINT weight, bool italic);

} // namespace Platform::D3DXFont
