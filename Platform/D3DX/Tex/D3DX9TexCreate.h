// D3DX texture creation and processing: creating a texture the device can hold
// (D3DX9TexCreate.cpp), box-filtering mip chains (D3DX9TexFilter.cpp) and
// normal maps from height maps (D3DX9NormalMap.cpp). Textures are read and
// written through their own locks, so the default pool (not lockable) is refused.
#pragma once

#include "D3DX/Tex/D3DX9Tex.h"
#include "Direct3D/D3D9.h"

constexpr DWORD D3DX_NORMALMAP_MIRROR_U = 0x00010000;
constexpr DWORD D3DX_NORMALMAP_MIRROR_V = 0x00020000;
constexpr DWORD D3DX_NORMALMAP_MIRROR = 0x00030000;
constexpr DWORD D3DX_NORMALMAP_INVERTSIGN = 0x00080000;
constexpr DWORD D3DX_NORMALMAP_COMPUTE_OCCLUSION = 0x00100000;

constexpr DWORD D3DX_CHANNEL_RED = 1;
constexpr DWORD D3DX_CHANNEL_BLUE = 2;
constexpr DWORD D3DX_CHANNEL_GREEN = 4;
constexpr DWORD D3DX_CHANNEL_ALPHA = 8;
constexpr DWORD D3DX_CHANNEL_LUMINANCE = 16;

// Adjusts a request to what the device can create: sizes of 0 or D3DX_DEFAULT
// become 256, sizes are raised to powers of two when the device needs them and
// cut to its maxima; a level count of 0 or D3DX_DEFAULT becomes the full chain
// (larger counts are cut to it); a format of D3DFMT_UNKNOWN becomes A8R8G8B8 and
// a format the device does not offer for that usage becomes the nearest one it
// does (more bits first, then A8R8G8B8). Any pointer may be null.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height,
                                     UINT* mipLevels, DWORD usage, D3DFORMAT* format, D3DPOOL pool);

// IDirect3DDevice9::CreateTexture after D3DXCheckTextureRequirements.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// Rebuilds every level below `srcLevel` (D3DX_DEFAULT: 0) of a 2D or cube
// texture, each from the one above: D3DX_FILTER_POINT takes the top-left texel
// of each 2 x 2 block; D3DX_DEFAULT, BOX, LINEAR and TRIANGLE average the block
// (a box filter). Formats: A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8, R5G6B5,
// X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, R3G3B2, A8R3G3B2, A8, L8, A8L8, A4L4,
// L16, V8U8, L6V5U5, X8L8V8U8, Q8W8V8U8, R16F, A16B16G16R16F, R32F,
// A32B32G32R32F; others give D3DERR_INVALIDCALL. The palette is not used.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette,
                          UINT srcLevel, DWORD filter);

// Writes the normal map of `srcTexture`'s top level into `texture`'s top level
// (same size) and box-filters the levels below. The height of a texel is the
// chosen channel (luminance: 0.2125 R + 0.7154 G + 0.0721 B) on 0..1; with
// central differences dx = (h(x+1) - h(x-1)) / 2 and dy = (h(y+1) - h(y-1)) / 2,
// each times `amplitude`, the normal is normalise(-dx, -dy, 1) (INVERTSIGN
// negates x and y); x, y, z are stored biased as (c + 1) / 2 in red, green and
// blue, alpha 1 (V8U8 and Q8W8V8U8 hold them unbiased). Neighbours past an edge wrap around, or
// mirror back with MIRROR_U / MIRROR_V. COMPUTE_OCCLUSION is not offered (alpha stays 1).
HRESULT D3DXComputeNormalMap(IDirect3DTexture9* texture, IDirect3DTexture9* srcTexture,
                             const PALETTEENTRY* srcPalette, DWORD flags, DWORD channel,
                             float amplitude);
