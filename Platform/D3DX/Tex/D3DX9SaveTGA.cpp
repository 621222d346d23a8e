// Saving a 2D texture's top level as an uncompressed 32-bit TGA file: the
// 18-byte header written field by field, then the rows from the top, each
// pixel in the file's blue, green, red, alpha order.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "System/Win32.h"

namespace {

// Header layout (offsets, little-endian 16-bit fields):
//   0 id length (0), 1 colour-map type (0), 2 image type (2: true colour),
//   3..7 colour-map description (zeros), 8 x origin, 10 y origin,
//   12 width, 14 height, 16 bits per pixel (32),
//   17 descriptor: 8 alpha bits | 0x20 (first row is the top row).
constexpr std::size_t HeaderBytes = 18;

void Put16(std::uint8_t* p, unsigned value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

HRESULT D3DXSaveTextureToTGAFileA(const char* destFile, IDirect3DBaseTexture9* srcTexture) {
    if (!destFile || !srcTexture || srcTexture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    auto* texture = static_cast<IDirect3DTexture9*>(srcTexture);
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc)))
        return D3DERR_INVALIDCALL;
    const bool opaque = desc.Format == D3DFMT_X8R8G8B8;
    if ((desc.Format != D3DFMT_A8R8G8B8 && !opaque) || desc.Width == 0 || desc.Height == 0 ||
        desc.Width > 0xFFFF || desc.Height > 0xFFFF)
        return D3DERR_INVALIDCALL;

    std::vector<std::uint8_t> file(HeaderBytes, 0);
    file[2] = 2;
    Put16(&file[12], desc.Width);
    Put16(&file[14], desc.Height);
    file[16] = 32;
    file[17] = 8 | 0x20;

    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    if (!locked.pBits) {
        texture->UnlockRect(0);
        return D3DERR_INVALIDCALL;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(desc.Width) * 4;
    file.reserve(HeaderBytes + rowBytes * desc.Height);
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    for (UINT row = 0; row < desc.Height; ++row) {
        const std::uint8_t* source = bits + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
        // A8R8G8B8 in memory is already B, G, R, A.
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            file.push_back(source[x]);
            file.push_back(source[x + 1]);
            file.push_back(source[x + 2]);
            file.push_back(opaque ? 0xFF : source[x + 3]);
        }
    }
    texture->UnlockRect(0);

    FILE* out = Platform::OpenFile(destFile, "wb");
    if (!out)
        return D3DERR_INVALIDCALL;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed ? D3D_OK : D3DERR_INVALIDCALL;
}
