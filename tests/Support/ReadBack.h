// Reads a pixel of a render target back through a system-memory copy, as a
// test of what was drawn does (32-bit targets; alpha dropped).
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "Direct3D/D3D9.h"

namespace ReadBack {

inline D3DCOLOR Pixel(IDirect3DDevice9* device, IDirect3DSurface9* target, UINT x, UINT y) {
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                  D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    if (!copy)
        return 0;
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    D3DCOLOR value = 0;
    std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    copy->UnlockRect();
    copy->Release();
    return value & 0xFFFFFF;
}

} // namespace ReadBack
