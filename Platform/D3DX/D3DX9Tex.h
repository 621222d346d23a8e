// D3DX texture and surface files: saving a surface (BMP here). Other image
// formats are read and written by the engine's own image code.
#pragma once

#include "Direct3D/D3D9.h"

enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
};

// Writes the surface (or the source rectangle of it) to a file. Supported: BMP
// of 32-bit (X8R8G8B8, A8R8G8B8) and 16-bit (R5G6B5, X1R5G5B5, A1R5G5B5)
// surfaces, written as 24-bit bottom-up BMP. Other formats give D3DERR_INVALIDCALL.
HRESULT D3DXSaveSurfaceToFileA(const char* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DSurface9* srcSurface, const PALETTEENTRY* srcPalette,
                               const RECT* srcRect);
