// The 2D drawing object: the target surface and its pixel format, bars through
// device clears, Bresenham lines and 8 x 8 text into the locked target, and
// textured screen rectangles, 3D lines and render-target copies through the
// device. The font's glyphs live in ZK_GraphicsFont.cpp.
#include "Graphics/ZK_Graphics.h"
#include "Graphics/ZK_GraphicsPrintSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_LineList.h"
#include "Rendering/Textures/ZK_Surface.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// The module path and call-site numbers the Direct3D failure lines name.
constexpr const char* ModulePath = "..\\..\\Graphics\\ZK_Graphics";
// These numbers tell the log which call failed. DrawTexturedQuad serves two callers and so
// receives its number as an argument.
constexpr int BarSite = 258;
constexpr int ResizeTextureSite = 934;
constexpr int OutTextureSite = 1112;
constexpr int NewSurfaceSite = 187;

// Transformed position with reciprocal w, diffuse, specular, one texture set.
struct ScreenVertex {
    // The order of the fields is fixed by the vertex format below: position with rhw, diffuse,
    // specular, then texture coordinates.
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
// The size is also the stride given to the draw call: 16 bytes of position, 8 of colours and 8 of
// texture coordinates. Padding or a new field would shift what the device reads.
static_assert(sizeof(ScreenVertex) == 32);
constexpr DWORD ScreenVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

std::int16_t Read16(const std::uint8_t* at) {
    // Puts a little-endian value together byte by byte, so it also works at odd addresses such as
    // font + 15. The result is signed: bytes FF FF give -1.
    return static_cast<std::int16_t>(at[0] | (at[1] << 8));
}

// Test seam (ZK_GraphicsPrintSeam.h): null in the program.
ZKPrintReceiver PrintReceiver = nullptr;

} // namespace

void SetPrintReceiver(ZKPrintReceiver receiver) {
    // While a receiver is set, printf gives it the finished text and draws nothing; null brings
    // drawing back.
    PrintReceiver = receiver;
}

void ZKGraphics::SetClip(long x0, long y0, long x1, long y1) {
    // The bounds are inclusive pixel positions held as floats, which is why the integer drawing
    // code casts before it compares.
    ClipMinX = static_cast<float>(x0);
    ClipMinY = static_cast<float>(y0);
    ClipMaxX = static_cast<float>(x1);
    ClipMaxY = static_cast<float>(y1);
}

std::uint16_t ZKGraphics::Color24to16(std::uint32_t color) const {
    // The cut to 16 bits loses nothing only while PixelShifts describes a 16-bit format, so
    // callers choose between the two conversions by TargetPixelBytes.
    return static_cast<std::uint16_t>(Color24to32(color) & 0xFFFF);
}

std::uint32_t ZKGraphics::Color24to32(std::uint32_t color) const {
    const std::uint32_t red = (color >> 24) & 255, green = (color >> 16) & 255,
                        blue = (color >> 8) & 255;
    // Each channel first loses the low bits the format has no room for and then moves to its
    // place. For R5G6B5, 0xFF804000 gives 31 << 11, 32 << 5 and 8, together 0xFC08. Alpha bits in
    // the target stay 0.
    return (red >> PixelShifts[0]) << PixelShifts[1] | (green >> PixelShifts[2]) << PixelShifts[3] |
           (blue >> PixelShifts[4]) << PixelShifts[5];
}

void ZKGraphics::SetTargetSurface(ZKSurface* surface) {
    TargetSurface = surface;
    TargetWidth = surface ? static_cast<int>(surface->GetWidth()) : 0;
    TargetHeight = surface ? static_cast<int>(surface->GetHeight()) : 0;
    // With no surface the sizes are 0 and the clip ends at -1, so Inside accepts no pixel.
    SetClip(0, 0, TargetWidth - 1, TargetHeight - 1);
    D3DSURFACE_DESC description{};
    if (!surface || FAILED(surface->GetDescription(&description)))
        return;
    // The shift table follows the target's format, and so does the pixel size:
    // 16-bit pixels written into a 32-bit surface (or the reverse) would be
    // garbage or run past the rows.
    struct Layout {
        D3DFORMAT format;
        int bytes;
        // Pairs for red, green and blue: how many low bits to drop, then how far to shift left.
        std::uint8_t shifts[6];
    };
    static constexpr Layout Layouts[] = {
        {D3DFMT_X8R8G8B8, 4, {0, 16, 0, 8, 0, 0}}, {D3DFMT_A8R8G8B8, 4, {0, 16, 0, 8, 0, 0}},
        {D3DFMT_X8B8G8R8, 4, {0, 0, 0, 8, 0, 16}}, {D3DFMT_A8B8G8R8, 4, {0, 0, 0, 8, 0, 16}},
        {D3DFMT_R5G6B5, 2, {3, 11, 2, 5, 3, 0}},   {D3DFMT_X1R5G5B5, 2, {3, 10, 3, 5, 3, 0}},
        {D3DFMT_A1R5G5B5, 2, {3, 10, 3, 5, 3, 0}}, {D3DFMT_X4R4G4B4, 2, {4, 8, 4, 4, 4, 0}},
        {D3DFMT_A4R4G4B4, 2, {4, 8, 4, 4, 4, 0}},
    };
    // An unlisted format leaves 0 here, which makes PutPixel and DrawLetter write nothing instead
    // of guessing a pixel size.
    TargetPixelBytes = 0;
    for (const Layout& layout : Layouts)
        if (layout.format == description.Format) {
            TargetPixelBytes = layout.bytes;
            std::copy(std::begin(layout.shifts), std::end(layout.shifts), PixelShifts);
        }
}

void* ZKGraphics::LockTargetSurface() {
    if (!TargetSurface)
        return nullptr;
    int pitch = 0;
    void* bits = TargetSurface->Lock(&pitch);
    // PutPixel writes through this pointer and pitch, and they hold only until the unlock. A
    // failed lock leaves the earlier pair in place, so callers must go by the returned pointer.
    if (bits) {
        TargetBits = bits;
        TargetPitch = pitch;
    }
    return bits;
}

void ZKGraphics::UnlockTargetSurface() {
    if (TargetSurface)
        TargetSurface->Unlock();
}

// ---- Bars ----

void ZKGraphics::Bar(long x0, long y0, long x1, long y1) {
    // The corners may come in either order; the clipping below relies on the smaller one being
    // first.
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    if (ClipMinX > static_cast<float>(x0))
        x0 = static_cast<long>(ClipMinX);
    if (ClipMaxX < static_cast<float>(x1))
        x1 = static_cast<long>(ClipMaxX);
    if (ClipMinY > static_cast<float>(y0))
        y0 = static_cast<long>(ClipMinY);
    if (ClipMaxY < static_cast<float>(y1))
        y1 = static_cast<long>(ClipMaxY);
    // Clipping a bar that lies outside turns its extent negative: columns 10 to 20 against a clip
    // starting at 30 become 30 to 20. A difference of 0 is a bar one pixel wide and is still
    // drawn.
    if (x1 - x0 < 0 || y1 - y0 < 0 || !ZK.Device)
        return;
    // The bar includes its last column and row, while Direct3D's rectangle stops before them.
    const D3DRECT rect{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1 + 1),
                       static_cast<LONG>(y1 + 1)};
    // The clear works on the device's current render target, not on TargetSurface. The shift turns
    // 0xRRGGBBAA into 0x00RRGGBB, and ConstantZ is not written because only the colour target is
    // cleared.
    const HRESULT result = ZK.Device->Clear(1, &rect, D3DCLEAR_TARGET, Color >> 8, ConstantZ, 0);
    if (FAILED(result))
        ZK.LogD3DFailure(ModulePath, BarSite, result);
}

void ZKGraphics::Rectangle(long x0, long y0, long x1, long y1) {
    // Each edge is a bar one pixel thick that is clipped by itself, so an edge outside the clip
    // disappears and is not drawn along the border.
    Bar(x0, y0, x1, y0);
    Bar(x0, y1, x1, y1);
    Bar(x0, y0, x0, y1);
    Bar(x1, y0, x1, y1);
}

// ---- Pixels: lines and text ----

bool ZKGraphics::Inside(long x, long y) const {
    return static_cast<float>(x) >= ClipMinX && static_cast<float>(x) <= ClipMaxX &&
           static_cast<float>(y) >= ClipMinY && static_cast<float>(y) <= ClipMaxY;
}

void ZKGraphics::PutPixel(long x, long y, std::uint32_t value) {
    // The clip rectangle is the caller's to set: it never lets a write leave
    // the locked surface.
    if (x < 0 || y < 0 || x >= TargetWidth || y >= TargetHeight || !TargetBits)
        return;
    // The pitch is the distance between rows in bytes and can be larger than the width times the
    // pixel size. The product is taken in 64 bits so that it cannot overflow an int.
    auto* row = static_cast<std::uint8_t*>(TargetBits) + static_cast<std::int64_t>(y) * TargetPitch;
    if (TargetPixelBytes == 2) {
        const auto pixel = static_cast<std::uint16_t>(value);
        std::memcpy(row + x * 2, &pixel, 2);
    } else if (TargetPixelBytes == 4) {
        std::memcpy(row + x * 4, &value, 4);
    }
}

void ZKGraphics::Line(long x0, long y0, long x1, long y1) {
    // The surface stays locked for the whole line, so a return added further down would have to
    // unlock it first.
    if (!LockTargetSurface())
        return;
    const std::uint32_t value = TargetPixelBytes == 2 ? Color24to16(Color) : Color24to32(Color);
    const long dx = std::labs(x1 - x0), dy = std::labs(y1 - y0);
    const long stepX = x1 < x0 ? -1 : 1, stepY = y1 < y0 ? -1 : 1;
    // The longer axis (x on a tie) advances every pixel; the other one when
    // the accumulated minor difference reaches the major one.
    const bool alongX = dx >= dy;
    // From (0,0) to (4,2) major is 4 and minor 2. The sum reaches 4 after every second pixel,
    // which gives (0,0), (1,0), (2,1), (3,1), (4,2).
    const long major = alongX ? dx : dy, minor = alongX ? dy : dx;
    long x = x0, y = y0, accumulated = 0;
    // Running up to and including major draws both end points; a line with equal ends is a single
    // pixel.
    for (long i = 0; i <= major; ++i) {
        // Testing pixel by pixel, instead of moving the end points, keeps a clipped line on the
        // same pixels as the full one.
        if (Inside(x, y))
            PutPixel(x, y, value);
        accumulated += minor;
        const bool side = accumulated >= major && major > 0;
        if (side)
            accumulated -= major;
        if (alongX) {
            x += stepX;
            y += side ? stepY : 0;
        } else {
            y += stepY;
            x += side ? stepX : 0;
        }
    }
    UnlockTargetSurface();
}

void ZKGraphics::printf(long x, long y, const char* format, ...) {
    if (!format)
        return;
    char text[TextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // Longer output is cut at the buffer's end instead of running past it.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The check comes after formatting, so the receiver gets the same shortened text that would
    // have been drawn.
    if (PrintReceiver) {
        PrintReceiver(x, y, Color, text);
        return;
    }
    DrawTextA(x, y, text);
}

void ZKGraphics::DrawTextA(long x, long y, const char* text) {
    // The text is tested before the lock, so a null text cannot leave the surface locked.
    if (!text || !LockTargetSurface())
        return;
    long pen = x;
    // The signed cast makes bytes from 128 up negative (200 becomes -56), and DrawLetter answers
    // those with a blank cell. A newline gets no special treatment: y stays the same and the code
    // is looked up like any other.
    for (const char* at = text; *at; ++at)
        pen += DrawLetter(static_cast<std::int16_t>(static_cast<signed char>(*at)), pen, y);
    UnlockTargetSurface();
}

int ZKGraphics::DrawLetter(std::int16_t letter, long x, long y) {
    constexpr int BlankAdvance = 8; // bytes 128-255 leave an empty cell
    if (letter < 1 || letter > 127)
        return BlankAdvance;
    const std::uint8_t* font = Font();
    // The word at offset 15 locates a table of 16-bit record offsets indexed by character code;
    // the entry for 'A' (65) is 130 bytes into it. A record holds width, height and then the rows
    // of bits.
    const int table = Read16(font + 15);
    const int record = Read16(font + table + letter * 2);
    if (table < 17 || table + 256 > FontBytes || record < 17 || record + 4 > FontBytes)
        return BlankAdvance;
    const int width = Read16(font + record), height = Read16(font + record + 2);
    // Rows start on whole bytes, so a glyph 9 pixels wide takes 2 bytes per row.
    const int rowBytes = (width + 7) / 8;
    if (width < 0 || width > 64 || height < 0 || record + 4 + height * rowBytes > FontBytes)
        return BlankAdvance;
    const std::uint8_t* rows = font + record + 4;

    long columns = width, count = height, first = 0;
    // At x = 636 with a width of 8 and a clip ending at 639, 639 - 636 + 1 = 4 columns remain.
    if (static_cast<float>(x + width) > ClipMaxX)
        columns = static_cast<long>(ClipMaxX) - x + 1;
    if (static_cast<float>(y + height) > ClipMaxY)
        count = static_cast<long>(ClipMaxY) - y + 1;
    if (static_cast<float>(y) < ClipMinY) {
        // Rows above the clip are skipped in the glyph as well: with y = -3 and a clip from 0, a
        // glyph of 8 rows draws rows 3 to 7.
        first = static_cast<long>(ClipMinY) - y;
        count -= first;
    }
    // A count below zero means the glyph lies wholly past the clip. The width is still returned,
    // so the following letters keep their positions.
    if (columns < 0 || count < 0 || TargetPixelBytes == 0)
        return width;
    const bool wide = TargetPixelBytes == 4;
    const std::uint32_t foreground =
        wide ? Color24to32(TextForeground) : Color24to16(TextForeground);
    const std::uint32_t background =
        wide ? Color24to32(TextBackground) : Color24to16(TextBackground);
    for (long row = first; row < first + count; ++row) {
        const std::uint8_t* bits = rows + row * rowBytes;
        for (long column = 0; column < columns; ++column) {
            const long px = x + column;
            // The left side is skipped inside the loop, so column keeps matching the glyph's bits.
            if (static_cast<float>(px) < ClipMinX)
                continue;
            // The highest bit is the leftmost pixel: column 10 is bit 0x20 of the second byte.
            const bool set = bits[column / 8] & (0x80 >> (column % 8));
            // TextTransparent 0 draws only the letter's pixels, 1 only the background around them,
            // and another value draws both.
            if (set && TextTransparent != 1)
                PutPixel(px, y + row, foreground);
            else if (!set && TextTransparent != 0)
                PutPixel(px, y + row, background);
        }
    }
    return width;
}

// ---- Through the device: 3D lines, textured rectangles, copies ----

void ZKGraphics::Line3D(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 points[2] = {a, b};
    LineList3D(points, 2);
}

void ZKGraphics::LineList3D(const D3DXVECTOR3* points, int count) {
    // A line needs two points; fewer draw nothing.
    if (!points || count < 2)
        return;
    ZKLineList list(count, true);
    // The casts keep the low byte of each shifted value, which picks out red, green and blue; the
    // colour's lowest byte is not used.
    list.SetColor(static_cast<std::uint8_t>(Color >> 24), static_cast<std::uint8_t>(Color >> 16),
                  static_cast<std::uint8_t>(Color >> 8));
    for (int i = 0; i < count; ++i) {
        // The list is given the address of a local copy, which keeps the caller's const array out
        // of its reach.
        D3DXVECTOR3 point = points[i];
        list.SetVertex(i, &point);
    }
    list.Render();
}

void ZKGraphics::ResizeTexture(long x0, long y0, long x1, long y1, ZKTexture* texture) {
    if (static_cast<float>(x1) < ClipMinX || static_cast<float>(x0) > ClipMaxX ||
        static_cast<float>(y1) < ClipMinY || static_cast<float>(y0) > ClipMaxY)
        return;
    float u0 = ZK.Settings.TexCoordMin, v0 = ZK.Settings.TexCoordMin;
    float u1 = ZK.Settings.TexCoordMax, v1 = ZK.Settings.TexCoordMax;
    // The texture step per pixel comes from the unclipped size and so has to be computed before
    // the edges move. With coordinates 0 to 1 and x from -50 to 50, a clip at 0 moves u0 by 50 *
    // 0.01 to 0.5, so the picture is cut and not squeezed.
    const float stepU = 1.0f / static_cast<float>(x1 - x0);
    const float stepV = 1.0f / static_cast<float>(y1 - y0);
    if (static_cast<float>(x0) < ClipMinX) {
        u0 += stepU * (ClipMinX - static_cast<float>(x0));
        x0 = static_cast<long>(ClipMinX);
    }
    if (static_cast<float>(y0) < ClipMinY) {
        v0 += stepV * (ClipMinY - static_cast<float>(y0));
        y0 = static_cast<long>(ClipMinY);
    }
    if (static_cast<float>(x1) > ClipMaxX) {
        u1 -= stepU * (static_cast<float>(x1) - ClipMaxX);
        x1 = static_cast<long>(ClipMaxX);
    }
    if (static_cast<float>(y1) > ClipMaxY) {
        v1 -= stepV * (static_cast<float>(y1) - ClipMaxY);
        y1 = static_cast<long>(ClipMaxY);
    }
    DrawTexturedQuad(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                     static_cast<float>(y1), u0, v0, u1, v1, texture, ResizeTextureSite);
}

void ZKGraphics::OutTexture(D3DXVECTOR2 position, D3DXVECTOR2 size, ZKTexture* texture,
                            D3DXVECTOR2 from, D3DXVECTOR2 to) {
    const float x0 = position.x, y0 = position.y;
    const float x1 = position.x + size.x, y1 = position.y + size.y;
    // Only a rectangle wholly outside the clip is dropped. One that crosses the edge is drawn in
    // full, unlike in ResizeTexture, which trims it.
    if (x1 < ClipMinX || x0 > ClipMaxX || y1 < ClipMinY || y0 > ClipMaxY)
        return;
    DrawTexturedQuad(x0, y0, x1, y1, from.x, from.y, to.x, to.y, texture, OutTextureSite);
}

void ZKGraphics::DrawTexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0,
                                  float u1, float v1, ZKTexture* texture, int site) {
    IDirect3DDevice9* device = ZK.Device;
    if (!device)
        return;
    // Reciprocal w from the constant depth and the camera's far plane; the
    // nearest depth (0, the value before SetConstantZ) has no reciprocal and
    // is drawn with 1.
    float rhw = 1.0f;
    if (ConstantZ > 0.0f) {
        // A ConstantZ of 0.5 with a far plane of 1000 gives 2 / 1000 = 0.002. The four corners
        // share the value, so the texture is stretched without perspective.
        rhw = 1.0f / ConstantZ;
        if (ZK.CurrentCamera && ZK.CurrentCamera->FarClip != 0.0f)
            rhw /= ZK.CurrentCamera->FarClip;
    }
    const float z = ConstantZ;
    // The corners are in triangle-strip order: top left, top right, bottom left, bottom right. The
    // + 1 covers the last column and row, since x1 and y1 are inside the rectangle.
    const ScreenVertex quad[4] = {
        {x0, y0, z, rhw, 0xFFFFFFFFu, 0, u0, v0},
        {x1 + 1, y0, z, rhw, 0xFFFFFFFFu, 0, u1, v0},
        {x0, y1 + 1, z, rhw, 0xFFFFFFFFu, 0, u0, v1},
        {x1 + 1, y1 + 1, z, rhw, 0xFFFFFFFFu, 0, u1, v1},
    };
    // The next element selects its render method and material again.
    ZK.LastMaterial = nullptr;
    ZK.LastRenderMethod = -1;
    ZK.SelectTexture(0, texture);
    ZK.DefaultRenderStyle.SetActive();
    // The vertices are already in screen space, so no vertex shader may be bound and the vertex
    // format describes them instead.
    device->SetVertexShader(nullptr);
    device->SetFVF(ScreenVertexFormat);
    ZK.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // The vertices are read straight from the local array, so no vertex buffer is needed. Direct3D
    // leaves stream 0 unbound after such a call, and a later draw from a buffer has to set its
    // stream again.
    const HRESULT result =
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    ++ZK.NumDrawCalls;
    if (FAILED(result))
        ZK.LogD3DFailure(ModulePath, site, result);
}

ZKSurface* ZKGraphics::NewSurface(long x0, long y0, long x1, long y1) {
    IDirect3DDevice9* device = ZK.Device;
    D3DSURFACE_DESC target{};
    if (!device || !TargetSurface || FAILED(TargetSurface->GetDescription(&target)))
        return nullptr;
    // Both corners are included; a rectangle given with its corners reversed ends up at zero or
    // below and returns null.
    const long width = x1 - x0 + 1, height = y1 - y0 + 1;
    if (width <= 0 || height <= 0)
        return nullptr;
    // The wrapper is created with size 0 by 0; the call below puts the real system-memory surface
    // into it.
    ZKSurface* surface = ZK.CreateSurface(0, 0, target.Format);
    if (!surface)
        return nullptr;
    HRESULT result = device->CreateOffscreenPlainSurface(
        static_cast<UINT>(width), static_cast<UINT>(height), target.Format, D3DPOOL_SYSTEMMEM,
        &surface->Surface, nullptr);
    if (FAILED(result)) {
        // Cleared so that deleting the wrapper finds no surface to release.
        surface->Surface = nullptr;
        ZK.LogD3DFailure(ModulePath, NewSurfaceSite, result);
        ZK.DeleteSurface(surface);
        return nullptr;
    }
    // The device copies whole render targets only: copy all of it, then the
    // rectangle's rows (cut to the target) into the new surface.
    IDirect3DSurface9* whole = nullptr;
    // GetRenderTargetData needs a system-memory surface of the same size and format as the target,
    // hence the full-size temporary.
    result = device->CreateOffscreenPlainSurface(target.Width, target.Height, target.Format,
                                                 D3DPOOL_SYSTEMMEM, &whole, nullptr);
    if (SUCCEEDED(result))
        result = device->GetRenderTargetData(TargetSurface->Surface, whole);
    // From here on a failure no longer changes the result: the surface is returned anyway, so a
    // non-null result does not prove that pixels were copied.
    if (FAILED(result)) {
        ZK.LogD3DFailure(ModulePath, NewSurfaceSite, result);
    } else {
        // These are the 16-bit formats of SetTargetSurface's table; other formats are copied with
        // 4 bytes per pixel.
        const int pixelBytes = target.Format == D3DFMT_R5G6B5 || target.Format == D3DFMT_X1R5G5B5 ||
                                       target.Format == D3DFMT_A1R5G5B5 ||
                                       target.Format == D3DFMT_X4R4G4B4 ||
                                       target.Format == D3DFMT_A4R4G4B4
                                   ? 2
                                   : 4;
        D3DLOCKED_RECT from{}, to{};
        if (SUCCEEDED(whole->LockRect(&from, nullptr, D3DLOCK_READONLY))) {
            if (SUCCEEDED(surface->Surface->LockRect(&to, nullptr, 0))) {
                // The copied area is cut to the target, but pixels keep their place in the new
                // surface. With x0 = -10, copying starts at source column 0 and destination column
                // 10, and the 10 columns before it are not written.
                const long left = std::max(0L, x0), top = std::max(0L, y0);
                const long right = std::min(static_cast<long>(target.Width) - 1, x1);
                const long bottom = std::min(static_cast<long>(target.Height) - 1, y1);
                // The rows are copied one at a time because the two surfaces can have different
                // pitches. A rectangle wholly outside the target makes one of the conditions false
                // at once and copies nothing.
                for (long y = top; y <= bottom && left <= right; ++y)
                    std::memcpy(static_cast<std::uint8_t*>(to.pBits) + (y - y0) * to.Pitch +
                                    (left - x0) * pixelBytes,
                                static_cast<const std::uint8_t*>(from.pBits) + y * from.Pitch +
                                    left * pixelBytes,
                                static_cast<std::size_t>((right - left + 1) * pixelBytes));
                surface->Surface->UnlockRect();
            }
            whole->UnlockRect();
        }
    }
    // The temporary is released on success and failure alike; it is null when its creation failed.
    if (whole)
        whole->Release();
    return surface;
}

} // namespace Zelkor
