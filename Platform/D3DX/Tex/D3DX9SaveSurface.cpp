// Saving a surface to a BMP file: the surface is locked read-only, each pixel
// converted to 24-bit blue-green-red, rows written bottom-up, padded to 4 bytes.
#include "D3DX/Tex/D3DX9Tex.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "System/Win32.h"

namespace {

// Appends the low byte first, the order BMP fields use. The casts drop everything above bit 15, so
// Put32 can hand over its upper half after a plain shift.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Expands an n-bit channel to 8 bits.
std::uint8_t Expand(std::uint32_t value, int bits) {
    // Adding half the channel maximum before dividing rounds to the nearest value. For 5 bits the
    // maximum is 31: 16 gives (4080 + 15) / 31 = 132, and 31 gives 255, so full intensity stays
    // full.
    return static_cast<std::uint8_t>((value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// Alpha is dropped. For a format outside the cases bgr stays unset and the result is false; the
// caller ignores that result because its bytesPerPixel test has already refused such formats. A
// new format must be added in both places.
bool ReadPixel(D3DFORMAT format, const std::uint8_t* p, std::uint8_t bgr[3]) {
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
        bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
        return true;
    case D3DFMT_R5G6B5: {
        const std::uint32_t v = p[0] | (p[1] << 8);
        bgr[0] = Expand(v & 0x1F, 5), bgr[1] = Expand((v >> 5) & 0x3F, 6);
        bgr[2] = Expand((v >> 11) & 0x1F, 5);
        return true;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const std::uint32_t v = p[0] | (p[1] << 8);
        bgr[0] = Expand(v & 0x1F, 5), bgr[1] = Expand((v >> 5) & 0x1F, 5);
        bgr[2] = Expand((v >> 10) & 0x1F, 5);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// The whole file is built in memory and the surface unlocked before the file is opened, so a
// refused argument or a failed lock leaves an existing file untouched.
HRESULT D3DXSaveSurfaceToFileA(const char* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DSurface9* srcSurface, const PALETTEENTRY*,
                               const RECT* srcRect) {
    if (!destFile || !srcSurface || destFormat != D3DXIFF_BMP)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (FAILED(srcSurface->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    const int bytesPerPixel = desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8 ? 4
                              : desc.Format == D3DFMT_R5G6B5 || desc.Format == D3DFMT_X1R5G5B5 ||
                                      desc.Format == D3DFMT_A1R5G5B5
                                  ? 2
                                  : 0;
    if (bytesPerPixel == 0)
        return D3DERR_INVALIDCALL;
    RECT rect{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (srcRect) {
        // Right and bottom are exclusive, so a rectangle may reach the surface's full width and
        // height, but an empty or inverted one is refused. This keeps the unsigned width and
        // height below at 1 or more.
        if (srcRect->left < 0 || srcRect->top < 0 || srcRect->right > rect.right ||
            srcRect->bottom > rect.bottom || srcRect->left >= srcRect->right ||
            srcRect->top >= srcRect->bottom)
            return D3DERR_INVALIDCALL;
        rect = *srcRect;
    }
    const std::uint32_t width = static_cast<std::uint32_t>(rect.right - rect.left);
    const std::uint32_t height = static_cast<std::uint32_t>(rect.bottom - rect.top);
    // Rounds up to a multiple of 4: a width of 5 gives 15 + 3 = 18, cut to 16, so each row ends
    // with one padding byte.
    const std::uint32_t rowSize = (width * 3 + 3) & ~3u;
    const std::uint32_t imageSize = rowSize * height;

    // BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes), little-endian.
    std::vector<std::uint8_t> file;
    file.reserve(54 + imageSize);
    file.push_back('B');
    file.push_back('M');
    Put32(file, 54 + imageSize);
    Put32(file, 0);
    // Offset of the pixel data: the 14-byte and 40-byte headers together.
    Put32(file, 54);
    Put32(file, 40);
    Put32(file, width);
    Put32(file, height); // positive: rows bottom-up
    Put16(file, 1);
    Put16(file, 24);
    Put32(file, 0); // no compression
    Put32(file, imageSize);
    // The field counts pixels per metre: 72 / 0.0254 is about 2835.
    Put32(file, 2835); // 72 dots per inch
    Put32(file, 2835);
    Put32(file, 0);
    Put32(file, 0);

    D3DLOCKED_RECT locked{};
    if (FAILED(srcSurface->LockRect(&locked, &rect, D3DLOCK_READONLY)) || !locked.pBits)
        return D3DERR_INVALIDCALL;
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    // The test comes before the decrement, so the unsigned counter visits height - 1 down to 0 and
    // stops without wrapping.
    for (std::uint32_t row = height; row-- > 0;) {
        // The lock was made with the rectangle, so bits already points at its top-left pixel and
        // row and x count from there.
        const std::uint8_t* source = bits + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t bgr[3];
            ReadPixel(desc.Format, source + x * bytesPerPixel, bgr);
            file.insert(file.end(), bgr, bgr + 3);
        }
        file.resize(file.size() + (rowSize - width * 3), 0);
    }
    srcSurface->UnlockRect();

    FILE* out = Platform::OpenFile(destFile, "wb");
    if (!out)
        return D3DERR_INVALIDCALL;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Buffered data may reach the disk only on closing, so a failed close counts as a failed save.
    // The file is closed even after a short write.
    const bool closed = std::fclose(out) == 0;
    return written && closed ? D3D_OK : D3DERR_INVALIDCALL;
}
