// Saving a 2D texture as a DDS file: the 128-byte header written field by field
// (the layout D3DX9TexDDS.cpp reads), then each level from the largest down,
// rows packed without padding.
#include "D3DX/Tex/D3DX9SaveDDS.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "System/Win32.h"

namespace {

// Header layout, offsets from the start of the file, little-endian 32-bit fields:
//   0 "DDS ", 4 header size (124), 8 flags, 12 height, 16 width, 20 pitch of the
//   top level, 24 depth, 28 mip-map count, 32..75 reserved, 76 pixel format:
//   76 size (32), 80 flags, 84 FourCC, 88 bit count, 92 red mask, 96 green mask,
//   100 blue mask, 104 alpha mask; 108 caps, 112..127 caps2..4 and reserved.
constexpr std::size_t HeaderBytes = 128;
// Bits of the flags field at offset 8, which tell a reader which header fields are filled in.
constexpr std::uint32_t FlagCaps = 0x1, FlagHeight = 0x2, FlagWidth = 0x4, FlagPitch = 0x8,
                        FlagPixelFormat = 0x1000, FlagMipMapCount = 0x20000;
constexpr std::uint32_t PixelAlphaPixels = 0x1, PixelAlpha = 0x2, PixelRGB = 0x40;
constexpr std::uint32_t CapsComplex = 0x8, CapsTexture = 0x1000, CapsMipMap = 0x400000;

// One writable format: Format is matched against the texture, the rest is copied into the header's
// pixel format. The masks apply to a pixel read as a little-endian integer.
struct PixelLayout {
    D3DFORMAT Format;
    std::uint32_t Flags, Bits, Red, Green, Blue, Alpha;
};

// Bits has to be a multiple of 8, as the pixel size is computed as Bits / 8. A format without an
// entry is refused.
constexpr PixelLayout Layouts[] = {
    {D3DFMT_A8R8G8B8, PixelRGB | PixelAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {D3DFMT_R5G6B5, PixelRGB, 16, 0xF800, 0x7E0, 0x1F, 0},
    {D3DFMT_A8, PixelAlpha, 8, 0, 0, 0, 0xFF},
};

// Writes the lowest byte first whatever the byte order of the machine: 0x100F becomes 0F 10 00 00.
void Put32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// The complete file is built in memory before it is opened, so a texture that cannot be read
// leaves an existing file untouched.
HRESULT D3DXSaveTextureToFileA(const char* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DBaseTexture9* srcTexture, const PALETTEENTRY*) {
    // TGA has its own writer and leaves before the checks below, which apply to DDS only.
    if (destFormat == D3DXIFF_TGA)
        return D3DXSaveTextureToTGAFileA(destFile, srcTexture);
    // The type check is what makes the cast to a 2D texture below valid.
    if (!destFile || !srcTexture || destFormat != D3DXIFF_DDS ||
        srcTexture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    auto* texture = static_cast<IDirect3DTexture9*>(srcTexture);
    D3DSURFACE_DESC top{};
    if (FAILED(texture->GetLevelDesc(0, &top)))
        return D3DERR_INVALIDCALL;
    const PixelLayout* layout = nullptr;
    for (const PixelLayout& candidate : Layouts)
        if (candidate.Format == top.Format)
            layout = &candidate;
    if (!layout)
        return D3DERR_INVALIDCALL;
    const std::uint32_t bytesPerPixel = layout->Bits / 8;
    const DWORD levels = texture->GetLevelCount();

    std::vector<std::uint8_t> file(HeaderBytes, 0);
    std::uint8_t* header = file.data();
    std::memcpy(header, "DDS ", 4);
    // The size field does not count the four magic bytes: 128 - 4 = 124.
    Put32(header + 4, 124);
    Put32(header + 8, FlagCaps | FlagHeight | FlagWidth | FlagPitch | FlagPixelFormat |
                          (levels > 1 ? FlagMipMapCount : 0));
    Put32(header + 12, top.Height);
    Put32(header + 16, top.Width);
    // The pitch of the packed rows in the file, not of the locked surface: 256 pixels of 4 bytes
    // give 1024.
    Put32(header + 20, top.Width * bytesPerPixel);
    // A single level is stored as 0, in step with the mip-map flag above and the caps below, which
    // are also left out then.
    Put32(header + 28, levels > 1 ? levels : 0);
    Put32(header + 76, 32);
    Put32(header + 80, layout->Flags);
    Put32(header + 88, layout->Bits);
    Put32(header + 92, layout->Red);
    Put32(header + 96, layout->Green);
    Put32(header + 100, layout->Blue);
    Put32(header + 104, layout->Alpha);
    Put32(header + 108, CapsTexture | (levels > 1 ? CapsComplex | CapsMipMap : 0));

    // A 4x4 texture of 4-byte pixels with 3 levels adds 64 + 16 + 4 = 84 bytes, for a file of 212.
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->GetLevelDesc(level, &desc)) ||
            FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return D3DERR_INVALIDCALL;
        // A lock can succeed without giving bits; the level is unlocked before leaving so that it
        // does not stay locked.
        if (!locked.pBits) {
            texture->UnlockRect(level);
            return D3DERR_INVALIDCALL;
        }
        const std::size_t rowBytes = static_cast<std::size_t>(desc.Width) * bytesPerPixel;
        const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
        for (UINT row = 0; row < desc.Height; ++row) {
            // Only rowBytes of each row are copied, so padding up to the surface's pitch stays out
            // of the file.
            const std::uint8_t* source = bits + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
            file.insert(file.end(), source, source + rowBytes);
        }
        texture->UnlockRect(level);
    }

    FILE* out = Platform::OpenFile(destFile, "wb");
    if (!out)
        return D3DERR_INVALIDCALL;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing flushes buffered data, so a full disk may show only here. It is a separate step so
    // that the file is closed after a short write too.
    const bool closed = std::fclose(out) == 0;
    return written && closed ? D3D_OK : D3DERR_INVALIDCALL;
}
