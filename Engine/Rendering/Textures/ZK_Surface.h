// Surfaces: the engine's holder of one Direct3D off-screen surface (creation in the
// scratch pool, description, size, lock and channel layout), and fitting an
// 8-bit surface to the device by drawing it scaled through the 2D drawing object.
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKTexture;

struct ZK_RGBINFO {
    std::uint8_t Masks[4];  // blue, green, red (shifted down to bit 0), spare
    std::uint8_t Losses[4]; // bits dropped from an 8-bit value
    std::uint8_t Shifts[4];
};

class ZKSurface {
public:
    ZKSurface() = default;
    // An off-screen plain surface in the scratch pool when both sides are above 0;
    // a failure is logged and leaves the holder empty.
    ZKSurface(long width, long height, D3DFORMAT format);
    // The holder releases the Direct3D surface with Release before deleting.
    ~ZKSurface() = default;

    void Release();
    HRESULT GetDescription(D3DSURFACE_DESC* description) const;
    long GetWidth() const;
    long GetHeight() const;
    void* Lock(int* pitch);
    HRESULT Unlock();
    // Channel masks, losses and shifts of the surface's format; 0 without a surface.
    int GetRGBInfo(ZK_RGBINFO* info) const;
    // Fits an 8-bit surface to the device's texture sizes as textures are fitted
    // (2048 for a maximum of 0), resampled by nearest neighbour.
    void Rescale();

    IDirect3DSurface9* Surface = nullptr;

private:
    friend class ZKTextureInspector; // the tests' view of the private steps

    // Draws the source scaled into the 2D drawing object's locked target over
    // the inclusive rectangle, clipped by its clip rectangle.
    void Resize(int x0, int y0, int x1, int y1, ZKSurface* source);
    static void ResizeHorizontalLine(const unsigned char* source, unsigned char* destination,
                                     int step, int fraction, int fractionStep, int count);
    // Copies rows of the 2D drawing object's target into this surface.
    void ReadRegion(int x0, int y0, int x1, int y1);
    ZKTexture* MakeTexture(const char* name);
};

} // namespace Zelkor
