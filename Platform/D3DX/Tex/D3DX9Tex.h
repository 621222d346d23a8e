// D3DX texture and surface files: saving a surface (BMP, D3DX9SaveSurface.cpp)
// and creating textures from DDS files held in memory (D3DX9TexDDS.cpp). Other
// image formats are read and written by the engine's own image code.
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

// Size, level and format arguments: take the value from the file (D3DX_DEFAULT,
// 0, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE all do so here; no rescaling is offered).
constexpr UINT D3DX_DEFAULT = static_cast<UINT>(-1);
constexpr UINT D3DX_DEFAULT_NONPOW2 = static_cast<UINT>(-2);
constexpr UINT D3DX_FROM_FILE = static_cast<UINT>(-3);
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(-3);

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59);

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Writes the surface (or the source rectangle of it) to a file. Supported: BMP
// of 32-bit (X8R8G8B8, A8R8G8B8) and 16-bit (R5G6B5, X1R5G5B5, A1R5G5B5)
// surfaces, written as 24-bit bottom-up BMP. Other formats give D3DERR_INVALIDCALL.
HRESULT D3DXSaveSurfaceToFileA(const char* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DSurface9* srcSurface, const PALETTEENTRY* srcPalette,
                               const RECT* srcRect);

// Reads the header of a DDS file in memory. Every size, level count and the
// data length are checked against the bytes given: a file that is not DDS, is
// cut short or lies gives D3DXERR_INVALIDDATA. Cube and volume files are
// described (ResourceType, Depth) but not loaded.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize,
                                         D3DXIMAGE_INFO* srcInfo);

// Reads the image information of a file: DDS as above, and TGA headers (types
// 2 and 10 at 24 or 32 bits: R8G8B8 or A8R8G8B8, one level). A missing file
// gives D3DERR_NOTAVAILABLE, another format D3DXERR_INVALIDDATA.
HRESULT D3DXGetImageInfoFromFileA(const char* srcFile, D3DXIMAGE_INFO* srcInfo);

// Creates a managed cube texture from a DDS cube file (all six faces, square,
// in memory or on disk) with the file's format and levels, copied face by face.
// A file that is not a cube gives D3DXERR_INVALIDDATA.
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* srcData,
                                              UINT srcDataSize, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, const char* srcFile,
                                       IDirect3DCubeTexture9** cubeTexture);

// Creates a 2D texture from a DDS file in memory with IDirect3DDevice9::CreateTexture
// and copies the file's levels in. A width and height smaller than the file's
// pick the matching level of the file's chain as the top (the levels above are
// dropped); other sizes give D3DERR_NOTAVAILABLE, as does a format other than
// the file's. Levels the file lacks are box-filtered for the uncompressed integer
// formats; for block and float formats the chain stops at the file's last level.
// Default-pool textures are filled through a system-memory copy and UpdateTexture.
// Filter, MipFilter, ColorKey and Palette are accepted and not used.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* srcData,
                                            UINT srcDataSize, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);

// The same from a file on disk (path resolved like every platform open). A
// size or format the file does not hold is made from the file's top level,
// box-filtered and converted, for the uncompressed formats D3DXFilterTexture
// knows; block-compressed files need their own size and format. A missing file
// gives D3DERR_NOTAVAILABLE. D3DXCreateTextureFromFileA takes the file's size,
// format and a full chain in the managed pool.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* srcFile, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* srcFile,
                                   IDirect3DTexture9** texture);
