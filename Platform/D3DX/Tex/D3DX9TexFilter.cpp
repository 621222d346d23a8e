// D3DXFilterTexture: each level below the source level is rebuilt from the
// level above it, by 2 x 2 box averages (or the top-left texel for the point
// filter), through the texture's own locks; cube textures face by face.
#include "D3DX/Tex/D3DX9TexCreate.h"
#include "D3DX/Tex/D3DX9TexPixelsInternal.h"

#include <algorithm>
#include <cstdint>

namespace {

using Platform::D3DXTex::ReadTexel;
using Platform::D3DXTex::Texel;
using Platform::D3DXTex::TexelSize;
using Platform::D3DXTex::WriteTexel;

// A level as seen while its lock is held: bits points at the top row, pitch is the byte distance
// between rows, and the size is in texels. After Unlock, bits must not be used.
struct Locked {
    BYTE* bits = nullptr;
    INT pitch = 0;
    UINT width = 0, height = 0;
};

// One face (or the only one) of a texture, with its level locks.
class Face {
public:
    // The pointers are borrowed: no reference is taken or released, so the texture must outlive
    // this object. With texture set, cube and face are ignored; with texture null, cube must be
    // valid.
    Face(IDirect3DTexture9* texture, IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face)
        : texture_(texture), cube_(cube), face_(face) {}

    // Fills out only on success, so a failed call leaves no lock behind to undo.
    HRESULT Lock(UINT level, Locked* out, DWORD flags) {
        D3DSURFACE_DESC desc{};
        HRESULT result =
            texture_ ? texture_->GetLevelDesc(level, &desc) : cube_->GetLevelDesc(level, &desc);
        if (FAILED(result))
            return result;
        D3DLOCKED_RECT locked{};
        result = texture_ ? texture_->LockRect(level, &locked, nullptr, flags)
                          : cube_->LockRect(face_, level, &locked, nullptr, flags);
        if (FAILED(result))
            return result;
        *out = {static_cast<BYTE*>(locked.pBits), locked.Pitch, desc.Width, desc.Height};
        return D3D_OK;
    }
    void Unlock(UINT level) {
        if (texture_)
            texture_->UnlockRect(level);
        else
            cube_->UnlockRect(face_, level);
    }

private:
    IDirect3DTexture9* texture_;
    IDirect3DCubeTexture9* cube_;
    D3DCUBEMAP_FACES face_;
};

// Writes level + 1 from level, holding both locks at once. The caller must make sure that level +
// 1 exists.
HRESULT FilterLevel(Face& face, UINT level, D3DFORMAT format, bool point) {
    const UINT size = TexelSize(format);
    Locked source, target;
    HRESULT result = face.Lock(level, &source, D3DLOCK_READONLY);
    if (FAILED(result))
        return result;
    result = face.Lock(level + 1, &target, 0);
    if (FAILED(result)) {
        // The source lock is already held here and has to be given back before leaving.
        face.Unlock(level);
        return result;
    }
    for (UINT y = 0; y < target.height; ++y) {
        for (UINT x = 0; x < target.width; ++x) {
            // The 2 x 2 block above, cut at the edges of a level of odd or 1 size.
            const UINT x0 = std::min(x * 2, source.width - 1);
            // Clamping repeats the last row or column. A 4 x 1 source gives y0 = y1 = 0, so its
            // row counts twice and the mean is that of two texels. With a source 5 wide the target
            // is 2 wide; x = 1 reads columns 2 and 3, and column 4 is not read.
            const UINT y0 = std::min(y * 2, source.height - 1);
            const UINT x1 = std::min(x0 + 1, source.width - 1);
            const UINT y1 = std::min(y0 + 1, source.height - 1);
            auto at = [&](UINT sx, UINT sy) {
                return ReadTexel(
                    format, source.bits + static_cast<std::int64_t>(sy) * source.pitch + sx * size);
            };
            Texel out = at(x0, y0);
            if (!point) {
                const Texel b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
                out = {(out.r + b.r + c.r + d.r) / 4, (out.g + b.g + c.g + d.g) / 4,
                       (out.b + b.b + c.b + d.b) / 4, (out.a + b.a + c.a + d.a) / 4};
            }
            WriteTexel(format, out,
                       target.bits + static_cast<std::int64_t>(y) * target.pitch + x * size);
        }
    }
    // Both locks end before the next pass, which locks level + 1 again as its source.
    face.Unlock(level + 1);
    face.Unlock(level);
    return D3D_OK;
}

} // namespace

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* /*palette*/,
                          UINT srcLevel, DWORD filter) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    // D3DX_DEFAULT is tested before masking, because its low byte 0xFF matches no filter. The mask
    // drops the flag bits above the filter kind, such as mirroring and dithering.
    const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : (filter & 0xFF);
    // Linear and triangle are accepted but run the same 2 x 2 average as box; only point differs.
    if (kind != D3DX_FILTER_POINT && kind != D3DX_FILTER_BOX && kind != D3DX_FILTER_LINEAR &&
        kind != D3DX_FILTER_TRIANGLE)
        return D3DERR_INVALIDCALL;
    if (srcLevel == D3DX_DEFAULT)
        srcLevel = 0;
    const UINT levels = texture->GetLevelCount();
    // The last level is a valid source: the loop below then has nothing to do and the call
    // succeeds.
    if (srcLevel >= levels)
        return D3DERR_INVALIDCALL;

    IDirect3DTexture9* flat = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    D3DSURFACE_DESC desc{};
    if (texture->GetType() == D3DRTYPE_TEXTURE) {
        flat = static_cast<IDirect3DTexture9*>(texture);
        flat->GetLevelDesc(0, &desc);
    } else if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
        cube = static_cast<IDirect3DCubeTexture9*>(texture);
        cube->GetLevelDesc(0, &desc);
    } else {
        return D3DERR_INVALIDCALL;
    }
    // Size 0 marks a format the texel helpers do not handle, refused before a level is locked.
    if (TexelSize(desc.Format) == 0)
        return D3DERR_INVALIDCALL;
    const int faces = cube ? 6 : 1;
    for (int f = 0; f < faces; ++f) {
        Face face(flat, cube, static_cast<D3DCUBEMAP_FACES>(f));
        // Levels must go upwards, since each pass reads what the one before wrote: with 4 levels
        // and srcLevel 1 it builds 2 from 1, then 3 from 2.
        for (UINT level = srcLevel; level + 1 < levels; ++level) {
            const HRESULT result = FilterLevel(face, level, desc.Format, kind == D3DX_FILTER_POINT);
            if (FAILED(result))
                return result;
        }
    }
    return D3D_OK;
}
