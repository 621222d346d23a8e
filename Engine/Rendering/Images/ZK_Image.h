// The image object: readers and writers of the image files the engine uses.
// BMP, PCX and Radiance HDR are decoded here (ZK_ImageBMP/PCX/HDR.cpp), JPEG,
// PNG and OpenEXR through their libraries (ZK_ImageJPG/PNG/EXR.cpp), TGA in
// ZK_ImageTGA.cpp, DDS through D3DX (ZK_ImageDDS.cpp). Pixel buffers come from
// ZKEngine::malloc: 32-bit pixels red, green, blue, alpha, rows from the top;
// half floats four per pixel (R, G, B, A); 8-bit pictures as P8 ZKSurfaces.
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKSurface;

// A palette entry: three 6-bit (0..63, VGA style) values.
struct color {
    unsigned char red, green, blue;
};

class ZKImage {
public:
    // The decoded-size budget every reader checks before it allocates: no side
    // beyond MaxSide nor beyond the largest texture the device accepts (once
    // the device's capabilities are known), and no more than MaxPixels pixels
    // (a 4096 x 4096 image: 64 MB of 32-bit pixels).
    static constexpr int MaxSide = 16384;
    static constexpr std::int64_t MaxPixels = std::int64_t{4096} * 4096;

    // BMP.
    int GetBMPBitDepth(const char* fileName);
    unsigned char* LoadBMP32bit(const char* fileName, int* width, int* height);
    // The palettised BMP and PCX readers deliver one byte per pixel (rows from
    // the top, pitch = width) and a 256-entry palette; the surface forms
    // LoadBMP/LoadPCX (a new P8 surface) and SaveBMP/SavePCX wrap them.
    ZKSurface* LoadBMP(const char* fileName, color* palette);
    short SaveBMP(const char* fileName, ZKSurface* surface, const color* palette);
    unsigned char* LoadBMPPixels(const char* fileName, color* palette, int* width, int* height);
    short SaveBMPPixels(const char* fileName, const unsigned char* pixels, int width, int height,
                        int pitch, const color* palette);

    // PCX (palette may be null).
    ZKSurface* LoadPCX(const char* fileName, color* palette);
    short SavePCX(const char* fileName, ZKSurface* surface, const color* palette);
    unsigned char* LoadPCXPixels(const char* fileName, color* palette, int* width, int* height);
    short SavePCXPixels(const char* fileName, const unsigned char* pixels, int width, int height,
                        int pitch, const color* palette);

    // DDS (and whatever D3DX reads) into a texture of the engine's device, with
    // the settings' level of detail, mip levels and pool applied.
    IDirect3DTexture9* LoadDDSTexture(const char* fileName, int* width, int* height,
                                      D3DFORMAT* format);

    // Radiance HDR (RGBE): half floats R, G, B, A (alpha 0).
    std::uint16_t* LoadHDR(const char* fileName, int* width, int* height);

    // TGA.
    unsigned char* LoadTGA(const char* fileName, int* width, int* height);
    unsigned char* LoadTGA_ABGR(const char* fileName, int* width, int* height);
    int SaveTGA(const char* fileName, bool runLength, const unsigned char* data, int width,
                int height);

    // Through libraries.
    unsigned char* LoadJPG(const char* fileName, int* width, int* height);
    int SaveJPG(const char* fileName, int quality, const unsigned char* data, int width,
                int height);
    unsigned char* LoadPNG(const char* fileName, int* width, int* height);
    std::uint16_t* LoadEXR(const char* fileName, int* width, int* height);

    // True when an image of that size may be allocated: both sides in 1 up to
    // the side limit, within MaxPixels, and no more pixels than fileBytes could
    // encode at pixelsPerByte (the format's densest possible encoding).
    static bool SizeAllowed(std::int64_t width, std::int64_t height, std::int64_t fileBytes,
                            std::int64_t pixelsPerByte);
    // The side limit in force: MaxSide, or less when the device takes less.
    static std::int64_t SideLimit();

private:
    // The PCX writer's header: a template until a PCX file is read, then that
    // file's header (so a written file takes the last read one's resolution).
    static constexpr int PCXHeaderSize = 128;
    unsigned char PCXHeader[PCXHeaderSize] = {
        10, 5, 1, 8,               // manufacturer, version, run-length, 8 bits
        0, 0, 0, 0, 63, 1, 199, 0, // window 0, 0, 319, 199
        75, 0, 75, 0,              // resolution
        // 16-colour palette (48 bytes)
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
        19, 1, 64, 1, 0, 0}; // reserved, planes, bytes per line 320, palette info

    static ZKSurface* SurfaceFromPixels(unsigned char* pixels, int width, int height);
    using PixelWriter = short (ZKImage::*)(const char*, const unsigned char*, int, int, int,
                                           const color*);
    short SaveSurface(PixelWriter writer, const char* fileName, ZKSurface* surface,
                      const color* palette);
    unsigned char* ReadTGA(const char* fileName, int* width, int* height, bool keepBGR);
};

} // namespace Zelkor
