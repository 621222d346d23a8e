// Textures from image files on disk: D3DXCreateTextureFromFileA and
// D3DXCreateTextureFromFileExA read the file whole and go through the DDS
// reader (D3DX9TexDDS.cpp). Where the caller asks for a size or a format the
// file does not hold, the file's top level is resampled (a box filter) and
// converted texel by texel, for the uncompressed formats the texel helpers know.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "D3DX/Tex/D3DX9Tex.h"
#include "D3DX/Tex/D3DX9TexCreate.h"
#include "D3DX/Tex/D3DX9TexPixelsInternal.h"
#include "System/Win32.h"

namespace {

using Platform::D3DXTex::ReadTexel;
using Platform::D3DXTex::Texel;
using Platform::D3DXTex::TexelSize;
using Platform::D3DXTex::WriteTexel;

// Far beyond any texture the game loads; a larger file is refused unread.
constexpr long kMaxFileBytes = 256L << 20;

// Appends to bytes, so the caller passes an empty vector. A file that does not open gives
// D3DERR_NOTAVAILABLE, while an empty or oversized one gives D3DXERR_INVALIDDATA.
HRESULT ReadWhole(const char* path, std::vector<std::uint8_t>& bytes) {
    FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return D3DERR_NOTAVAILABLE;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        // Tested before the append, so the vector never holds more than 268435456 bytes; a file of
        // exactly that size still passes.
        if (bytes.size() + n > std::size_t(kMaxFileBytes)) {
            std::fclose(file);
            return D3DXERR_INVALIDDATA;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);
    return bytes.empty() ? D3DXERR_INVALIDDATA : D3D_OK;
}

// The values that leave a dimension to the file. They are treated alike: none of them rounds to a
// power of two in this path.
bool FromFile(UINT value) {
    return value == 0 || value == D3DX_DEFAULT || value == D3DX_DEFAULT_NONPOW2 ||
           value == D3DX_FROM_FILE;
}

// Box-filters the locked source level into the locked target level: each
// target texel averages the source texels its area covers (at least one).
void Resample(const D3DLOCKED_RECT& from, D3DFORMAT fromFormat, UINT fromW, UINT fromH,
              const D3DLOCKED_RECT& to, D3DFORMAT toFormat, UINT toW, UINT toH) {
    const UINT fromSize = TexelSize(fromFormat), toSize = TexelSize(toFormat);
    for (UINT y = 0; y < toH; ++y) {
        // Target row y covers source rows y0 up to but not including y1. Shrinking 5 rows to 2
        // gives rows 0-1 and 2-4. Enlarging 2 rows to 4 would give empty spans, so the max keeps
        // one row and source rows repeat. As y < toH, y0 stays below fromH and y0 + 1 cannot pass
        // the end. The products are 64-bit so that they cannot overflow.
        const UINT y0 = UINT(std::uint64_t(y) * fromH / toH);
        const UINT y1 = std::max(y0 + 1, UINT(std::uint64_t(y + 1) * fromH / toH));
        for (UINT x = 0; x < toW; ++x) {
            const UINT x0 = UINT(std::uint64_t(x) * fromW / toW);
            const UINT x1 = std::max(x0 + 1, UINT(std::uint64_t(x + 1) * fromW / toW));
            Texel sum{0, 0, 0, 0};
            for (UINT sy = y0; sy < y1; ++sy) {
                const auto* row = static_cast<const BYTE*>(from.pBits) + sy * from.Pitch;
                for (UINT sx = x0; sx < x1; ++sx) {
                    const Texel t = ReadTexel(fromFormat, row + sx * fromSize);
                    sum.r += t.r;
                    sum.g += t.g;
                    sum.b += t.b;
                    sum.a += t.a;
                }
            }
            // Both spans hold at least one texel, so n is never zero.
            const float n = float((y1 - y0) * (x1 - x0));
            const Texel mean{sum.r / n, sum.g / n, sum.b / n, sum.a / n};
            WriteTexel(toFormat, mean, static_cast<BYTE*>(to.pBits) + y * to.Pitch + x * toSize);
        }
    }
}

// The file's top level turned into a texture of another size or format.
HRESULT Converted(IDirect3DDevice9* device, const std::vector<std::uint8_t>& bytes, UINT width,
                  UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                  D3DXIMAGE_INFO* srcInfo, IDirect3DTexture9** texture) {
    IDirect3DTexture9* source = nullptr;
    D3DXIMAGE_INFO info{};
    // Loads the file again at its own size and format, with one level, in system memory, where it
    // can be locked whatever pool the caller wants.
    HRESULT hr =
        D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), D3DX_DEFAULT,
                                            D3DX_DEFAULT, 1, 0, D3DFMT_FROM_FILE, D3DPOOL_SYSTEMMEM,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &source);
    if (FAILED(hr))
        return hr;
    // Describes the file and not the converted texture; it stays filled even if a later step
    // fails.
    if (srcInfo)
        *srcInfo = info;
    const D3DFORMAT target =
        format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE ? info.Format : format;
    const UINT w = FromFile(width) ? info.Width : width;
    const UINT h = FromFile(height) ? info.Height : height;
    // Both formats need texel access, one for reading and one for writing. Once source exists,
    // each early return has to release it.
    if (TexelSize(info.Format) == 0 || TexelSize(target) == 0 || w == 0 || h == 0 || w > 16384 ||
        h > 16384) {
        source->Release();
        return D3DERR_NOTAVAILABLE;
    }
    // Counts the full chain down to 1 x 1 by the larger side: for 256 x 64, 256 >> 8 is still 1
    // and 256 >> 9 is 0, so levels ends at 9.
    UINT levels = 1;
    while ((std::max(w, h) >> levels) > 0)
        ++levels;
    // Zero and D3DX_DEFAULT keep the full chain, and a larger request is cut to it: 20 levels for
    // 256 x 64 become 9.
    if (mipLevels != 0 && mipLevels != D3DX_DEFAULT && mipLevels != D3DX_FROM_FILE)
        levels = std::min(levels, mipLevels);
    else if (mipLevels == D3DX_FROM_FILE)
        levels = 1;
    // Direct3D makes the lower levels itself here, so one level is requested and the filter step
    // below is skipped.
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
        levels = 1;

    IDirect3DTexture9* result = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, target, pool, &result, nullptr);
    if (FAILED(hr)) {
        source->Release();
        return hr;
    }
    // Default-pool textures cannot be locked: fill a system-memory copy and send it.
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    // Without staging, fill is the same pointer as result and holds no reference of its own, which
    // is why it is released only when staged.
    IDirect3DTexture9* fill = result;
    // The copy has the same size, level count and format as result, as UpdateTexture needs; usage
    // is 0 because it only carries data.
    if (staged && FAILED(hr = device->CreateTexture(w, h, levels, 0, target, D3DPOOL_SYSTEMMEM,
                                                    &fill, nullptr))) {
        source->Release();
        result->Release();
        return hr;
    }
    D3DLOCKED_RECT from{}, to{};
    // From here hr carries the first failure: later steps run only while it is a success, but
    // unlocks and releases happen either way.
    if (SUCCEEDED(hr = source->LockRect(0, &from, nullptr, D3DLOCK_READONLY))) {
        if (SUCCEEDED(hr = fill->LockRect(0, &to, nullptr, 0))) {
            Resample(from, info.Format, info.Width, info.Height, to, target, w, h);
            fill->UnlockRect(0);
        }
        source->UnlockRect(0);
    }
    source->Release();
    // Level 0 is written and unlocked by now, as the filter takes its own locks. It works on fill,
    // before the upload, so that the lower levels are sent too.
    if (SUCCEEDED(hr) && levels > 1)
        hr = D3DXFilterTexture(fill, nullptr, 0, D3DX_DEFAULT);
    if (staged) {
        // One call sends the whole chain; fill may be released only after it.
        if (SUCCEEDED(hr))
            hr = device->UpdateTexture(fill, result);
        fill->Release();
    }
    if (FAILED(hr)) {
        result->Release();
        return hr;
    }
    *texture = result;
    // The reference from CreateTexture passes to the caller, who must release it.
    return D3D_OK;
}

} // namespace

// Takes size and format from the file and asks for a full mip chain in the managed pool, which can
// be locked directly, so a conversion needs no staging copy.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* srcFile,
                                   IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                        0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                        D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* srcFile, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture) {
    // Checked on its own first, because the output is cleared next; callers then find null after
    // the failures below.
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !srcFile)
        return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> bytes;
    // A file that cannot be opened also yields D3DERR_NOTAVAILABLE, but it returns here and so
    // does not set off the conversion below.
    if (HRESULT hr = ReadWhole(srcFile, bytes); FAILED(hr))
        return hr;
    // The reader gets the request unchanged. D3DERR_NOTAVAILABLE is its signal to convert; success
    // and other errors go straight back to the caller.
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, bytes.data(), UINT(bytes.size()), width, height, mipLevels, usage, format, pool,
        filter, mipFilter, colorKey, srcInfo, palette, texture);
    // Only a size or format the file lacks is made here; bad files stay refused.
    if (hr != D3DERR_NOTAVAILABLE)
        return hr;
    return Converted(device, bytes, width, height, mipLevels, usage, format, pool, srcInfo,
                     texture);
}
