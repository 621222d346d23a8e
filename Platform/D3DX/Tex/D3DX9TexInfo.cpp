// Image information of a file on disk: DDS headers through the in-memory
// reader, and the header of uncompressed or run-length TGA files (the fog of
// war's saved mask is one).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "D3DX/Tex/D3DX9Tex.h"
#include "System/Win32.h"

namespace {

// TGA: 18-byte header; image types 2 (true colour) and 10 (run-length true
// colour) at 24 or 32 bits per pixel.
HRESULT TgaInfo(const std::vector<std::uint8_t>& bytes, D3DXIMAGE_INFO* info) {
    // The highest offset read below is 16, so a shorter file has to be turned away before its
    // header bytes are touched.
    if (bytes.size() < 18)
        return D3DXERR_INVALIDDATA;
    const unsigned type = bytes[2], bits = bytes[16];
    // Both sizes are stored low byte first: bytes 0x80, 0x02 at offsets 12 and 13 give 0x0280, a
    // width of 640.
    const UINT width = UINT(bytes[12] | bytes[13] << 8), height = UINT(bytes[14] | bytes[15] << 8);
    // A non-zero byte 1 announces a colour map, which is refused along with the other image types.
    // Nothing is written to info until these checks have passed.
    if (bytes[1] != 0 || (type != 2 && type != 10) || (bits != 24 && bits != 32) || width == 0 ||
        height == 0)
        return D3DXERR_INVALIDDATA;
    info->Width = width;
    info->Height = height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = bits == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = D3DXIFF_TGA;
    return D3D_OK;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileA(const char* srcFile, D3DXIMAGE_INFO* srcInfo) {
    if (!srcFile || !srcInfo)
        return D3DERR_INVALIDCALL;
    FILE* file = Platform::OpenFile(srcFile, "rb");
    if (!file)
        return D3DERR_NOTAVAILABLE;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    // The size test comes first so that the signature bytes exist. A TGA file has no signature at
    // its start, so whatever is not DDS is judged by TgaInfo's header checks.
    if (bytes.size() >= 4 && bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' &&
        bytes[3] == ' ')
        return bytes.size() > 0xFFFFFFFFu
                   ? D3DXERR_INVALIDDATA
                   : D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), srcInfo);
    return TgaInfo(bytes, srcInfo);
}

HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* device, const char* srcFile,
                                       IDirect3DCubeTexture9** cubeTexture) {
    // The output pointer is cleared right after this check, so a file that cannot be opened or is
    // too large leaves null in it.
    if (!device || !srcFile || !cubeTexture)
        return D3DERR_INVALIDCALL;
    *cubeTexture = nullptr;
    FILE* file = Platform::OpenFile(srcFile, "rb");
    if (!file)
        return D3DERR_NOTAVAILABLE;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    // The in-memory reader takes a 32-bit size; without this limit the cast below would drop the
    // high bits of a larger one.
    if (bytes.size() > 0xFFFFFFFFu)
        return D3DXERR_INVALIDDATA;
    return D3DXCreateCubeTextureFromFileInMemory(device, bytes.data(), UINT(bytes.size()),
                                                 cubeTexture);
}
