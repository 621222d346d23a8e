// The engine's immediate-mode 2D drawing object (ZK.Graphics): bars and
// rectangle outlines cleared through the device, lines and 8 x 8 text written
// into the locked target surface, textured screen rectangles and 3D lines drawn
// through the device. Every pixel operation respects one inclusive clip rectangle.
// Colours are packed 0xRRGGBBAA (MakeColor).
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKSurface;
class ZKTexture;

class ZKGraphics {
public:
    // The built-in font: the engine's font-file layout, all glyphs 8 x 8.
    static constexpr int FontBytes = 1809;
    static constexpr int FontTableOffset = 1553;
    static const std::uint8_t* Font();
    // printf formats into this many bytes: at most 251 characters are drawn.
    static constexpr int TextBufferSize = 252;

    ZKGraphics() = default;

    void SetClip(long x0, long y0, long x1, long y1);
    void SetColor(std::uint32_t color) { Color = color; }
    static std::uint32_t MakeColor(long red, long green, long blue) {
        return ((static_cast<std::uint32_t>(red) * 256 + static_cast<std::uint32_t>(green)) * 256 +
                static_cast<std::uint32_t>(blue)) *
                   256 +
               255;
    }
    // The packed colour as a pixel of the target's format (shift table below).
    std::uint16_t Color24to16(std::uint32_t color) const;
    std::uint32_t Color24to32(std::uint32_t color) const;
    void SetTextForeground(std::uint32_t color) { TextForeground = color; }
    void SetTextBackground(std::uint32_t color) { TextBackground = color; }
    // 0: letters only; 1: only the background around them; else both.
    void SetTextTransparent(long mode) { TextTransparent = static_cast<std::int32_t>(mode); }

    // The target of lines and text; its size sets the clip rectangle and its
    // format the pixel size and the shift table.
    void SetTargetSurface(ZKSurface* surface);
    ZKSurface* GetTargetSurface() const { return TargetSurface; }
    void* LockTargetSurface();
    void UnlockTargetSurface();
    // The depth of bars and textured rectangles becomes 1 / z.
    void SetConstantZ(float z) { ConstantZ = 1.0f / z; }

    void Bar(long x0, long y0, long x1, long y1);
    void HLine(long x0, long x1, long y0) { Bar(x0, y0, x1, y0); }
    void VLine(long x0, long y0, long y1) { Bar(x0, y0, x0, y1); }
    // An outline of four bars.
    void Rectangle(long x0, long y0, long x1, long y1);
    void Line(long x0, long y0, long x1, long y1);
    // Text on one row with the built-in font; longer output than 251
    // characters is cut.
    void printf(long x, long y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Line3D(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
    void LineList3D(const D3DXVECTOR3* points, int count);
    void ResizeTexture(long x0, long y0, long x1, long y1, ZKTexture* texture);
    void OutTexture(D3DXVECTOR2 position, D3DXVECTOR2 size, ZKTexture* texture, D3DXVECTOR2 from,
                    D3DXVECTOR2 to);
    // A new system-memory surface holding a copy of the current render target,
    // or null.
    ZKSurface* NewSurface(long x0, long y0, long x1, long y1);

    // Fields in the object's order.
    float ClipMaxX = 0, ClipMaxY = 0, ClipMinX = 0, ClipMinY = 0; // right, bottom, left, top
    std::uint32_t Color = 0;
    std::uint32_t TextForeground = 0;
    std::uint32_t TextBackground = 0;
    std::int32_t TextTransparent = 0;
    int TargetWidth = 0;
    int TargetHeight = 0;
    int TargetPitch = 0;
    ZKSurface* TargetSurface = nullptr;
    void* TargetBits = nullptr;
    // Filled from the target's format: right and left shift of red, green and
    // blue (8 - the channel's bits, its lowest bit), and the bytes per pixel
    // lines and text write (0 for formats they cannot write).
    std::uint8_t PixelShifts[6] = {0, 16, 0, 8, 0, 0};
    int TargetPixelBytes = 0;
    // The depth of bars and textured rectangles (1 / the value SetConstantZ
    // was given); 0, the nearest, until it is set.
    float ConstantZ = 0.0f;

private:
    friend class ZKGraphicsInspector; // the tests' view of the private steps

    void DrawTextA(long x, long y, const char* text);
    int DrawLetter(std::int16_t letter, long x, long y);
    // Steps shared by ResizeTexture and OutTexture: the quad from (x0, y0) to
    // (x1 + 1, y1 + 1) with those texture coordinates, drawn with the texture.
    void DrawTexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1, ZKTexture* texture, int site);
    // Writes one pixel value at (x, y) of the locked target when inside both
    // the clip rectangle and the target.
    bool Inside(long x, long y) const;
    void PutPixel(long x, long y, std::uint32_t value);
};

} // namespace Zelkor
