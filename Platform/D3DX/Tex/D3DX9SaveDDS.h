// Saving textures as DDS files: the content tools write the game's uncompressed
// textures with it, and the DDS reader (D3DX9TexDDS.cpp) reads them back.
#pragma once

#include "D3DX/Tex/D3DX9Tex.h"

// Writes a 2D texture to a file. D3DXIFF_DDS writes every level of A8R8G8B8,
// R5G6B5 and A8 textures (the levels are locked read-only, so the texture must
// be lockable: not in the default pool); D3DXIFF_TGA writes the top level as
// D3DXSaveTextureToTGAFileA does. Other formats, file formats and resource
// types give D3DERR_INVALIDCALL; the palette is not used.
HRESULT D3DXSaveTextureToFileA(const char* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DBaseTexture9* srcTexture, const PALETTEENTRY* srcPalette);

// Writes the top level of a 2D texture as an uncompressed 32-bit TGA file with
// alpha (D3DX9SaveTGA.cpp): A8R8G8B8 and X8R8G8B8 textures (X8 written as
// opaque), rows top-down. Other formats and resource types give
// D3DERR_INVALIDCALL; the texture must be lockable.
HRESULT D3DXSaveTextureToTGAFileA(const char* destFile, IDirect3DBaseTexture9* srcTexture);
