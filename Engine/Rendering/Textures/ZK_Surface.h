// Surfaces: the engine's holder of one Direct3D off-screen surface (creation in the
// scratch pool, description, size, lock and channel layout).
#pragma once

#include <cstdint>

#include "Direct3D/D3D9.h"

namespace Zelkor {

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

    IDirect3DSurface9* Surface = nullptr;
};

} // namespace Zelkor
