// D3DXComputeNormalMap: normals from a height map by central differences, with
// wrapping or mirrored edges, stored biased in red, green and blue.
#include "D3DX/Tex/D3DX9TexCreate.h"
#include "D3DX/Tex/D3DX9TexPixelsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using Platform::D3DXTex::ReadTexel;
using Platform::D3DXTex::Texel;
using Platform::D3DXTex::TexelSize;
using Platform::D3DXTex::WriteTexel;

namespace {

// Builds a normal map in two passes. The first reduces each source texel to one height and stores
// it in a packed array; the second takes the slope between the neighbours of each texel, with
// out-of-range indices brought back inside, and writes the normalized result to the target. The
// source is unlocked before the target is locked, which lets both be the same texture. Only level
// 0 is computed directly; further levels are filtered from it.
float Height(const Texel& t, DWORD channel) {
    switch (channel) {
    case D3DX_CHANNEL_RED:
        return t.r;
    case D3DX_CHANNEL_GREEN:
        return t.g;
    case D3DX_CHANNEL_BLUE:
        return t.b;
    case D3DX_CHANNEL_ALPHA:
        return t.a;
    default:
        // The weights add up to 1, so a grey texel keeps its own value as height. Only the
        // luminance channel gets here, as the caller refuses other values.
        return 0.2125f * t.r + 0.7154f * t.g + 0.0721f * t.b;
    }
}

// The neighbour index past an edge: wrapped, or mirrored back inside.
int Neighbour(int index, int size, bool mirror) {
    if (index >= 0 && index < size)
        return index;
    // Reflects about the edge texel without repeating it: for size 8, -1 becomes 1 and 8 becomes
    // 6. Both neighbours of an edge texel are then the same, so its slope across that edge is 0.
    // The min and max keep a size of 1 at index 0.
    if (mirror)
        return index < 0 ? std::min(1, size - 1) : std::max(0, size - 2);
    // Adding size first avoids the negative remainder C++ gives for a negative index: for size 8,
    // -1 becomes 7 and 8 becomes 0.
    return (index + size) % size;
}

} // namespace

HRESULT D3DXComputeNormalMap(IDirect3DTexture9* texture, IDirect3DTexture9* srcTexture,
                             const PALETTEENTRY* /*srcPalette*/, DWORD flags, DWORD channel,
                             float amplitude) {
    if (!texture || !srcTexture)
        return D3DERR_INVALIDCALL;
    if (channel != D3DX_CHANNEL_RED && channel != D3DX_CHANNEL_GREEN &&
        channel != D3DX_CHANNEL_BLUE && channel != D3DX_CHANNEL_ALPHA &&
        channel != D3DX_CHANNEL_LUMINANCE)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC source{}, target{};
    if (FAILED(srcTexture->GetLevelDesc(0, &source)) || FAILED(texture->GetLevelDesc(0, &target)))
        return D3DERR_INVALIDCALL;
    // The sizes must match because one height belongs to one target texel, and a texel size of 0
    // marks a format that cannot be read or written here.
    if (source.Width != target.Width || source.Height != target.Height ||
        !TexelSize(source.Format) || !TexelSize(target.Format))
        return D3DERR_INVALIDCALL;
    const int width = static_cast<int>(source.Width), height = static_cast<int>(source.Height);

    // Heights first, so that a texture that is its own source reads unchanged texels.
    std::vector<float> heights(static_cast<std::size_t>(width) * height);
    D3DLOCKED_RECT locked{};
    HRESULT result = srcTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(result))
        return result;
    const UINT sourceSize = TexelSize(source.Format);
    // Rows are stepped by the locked pitch, which may be larger than the texels need, while the
    // heights are packed at width.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            heights[static_cast<std::size_t>(y) * width + x] =
                Height(ReadTexel(source.Format, static_cast<const BYTE*>(locked.pBits) +
                                                    static_cast<std::int64_t>(y) * locked.Pitch +
                                                    x * sourceSize),
                       channel);
    srcTexture->UnlockRect(0);

    result = texture->LockRect(0, &locked, nullptr, 0);
    if (FAILED(result))
        return result;
    const bool mirrorU = flags & D3DX_NORMALMAP_MIRROR_U, mirrorV = flags & D3DX_NORMALMAP_MIRROR_V;
    // Inverting flips x and y only; z always points out of the surface.
    const float sign = (flags & D3DX_NORMALMAP_INVERTSIGN) ? -1.0f : 1.0f;
    const UINT targetSize = TexelSize(target.Format);
    // Bump formats hold signed values: the normal is stored without the bias.
    const bool signedTarget = target.Format == D3DFMT_V8U8 || target.Format == D3DFMT_Q8W8V8U8;
    auto h = [&](int x, int y) {
        return heights[static_cast<std::size_t>(Neighbour(y, height, mirrorV)) * width +
                       Neighbour(x, width, mirrorU)];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The neighbours are two texels apart, hence the half. Heights 0.25 and 0.75 with
            // amplitude 4 give a slope of 1.
            const float dx = (h(x + 1, y) - h(x - 1, y)) / 2.0f * amplitude;
            const float dy = (h(x, y + 1) - h(x, y - 1)) / 2.0f * amplitude;
            float nx = -dx * sign, ny = -dy * sign, nz = 1.0f;
            // At least 1, because nz is 1, so the division is always defined.
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length, ny /= length, nz /= length;
            // Unsigned formats need -1..1 moved to 0..1: a flat texel (0, 0, 1) is stored as (0.5,
            // 0.5, 1).
            const Texel normal = signedTarget
                                     ? Texel{nx, ny, nz, 1.0f}
                                     : Texel{(nx + 1) / 2, (ny + 1) / 2, (nz + 1) / 2, 1.0f};
            WriteTexel(target.Format, normal,
                       static_cast<BYTE*>(locked.pBits) +
                           static_cast<std::int64_t>(y) * locked.Pitch + x * targetSize);
        }
    texture->UnlockRect(0);
    // Done after the unlock, since filtering has to access the levels itself; its result becomes
    // the result of the call.
    if (texture->GetLevelCount() > 1)
        return D3DXFilterTexture(texture, nullptr, 0, D3DX_DEFAULT);
    return D3D_OK;
}
