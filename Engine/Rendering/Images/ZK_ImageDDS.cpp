// DDS files (and whatever else D3DX reads): the file is loaded through the file
// object and handed to D3DX from memory, with the engine settings' level of
// detail, mip-level count and texture pool applied.
#include <algorithm>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"

namespace Zelkor {

using namespace ImageBytes;

IDirect3DTexture9* ZKImage::LoadDDSTexture(const char* fileName, int* width, int* height,
                                           D3DFORMAT* format) {
    ZKFile file;
    FileCloser closer{file};
    if (!file.fopen(fileName) || file.Size <= 0 || !ZK.Device)
        return nullptr;
    D3DXIMAGE_INFO info{};
    const UINT size = static_cast<UINT>(file.Size);
    // The densest format (DXT1) packs two pixels a byte; within the budget and
    // the file's size, or refused before D3DX allocates anything.
    if (FAILED(D3DXGetImageInfoFromFileInMemory(file.Data, size, &info)) ||
        !SizeAllowed(info.Width, info.Height, file.Size, 2))
        return nullptr;

    // Each step of the level of detail drops the file's top level. A side
    // stays at least 1: a 0 would ask D3DX for the file's own size.
    UINT w = info.Width, h = info.Height, levels = info.MipLevels;
    for (int drop = ZK.Settings.TextureLOD; drop > 0 && levels > 1; --drop) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        --levels;
    }
    if (ZK.Settings.MipLevels >= 0)
        levels = static_cast<UINT>(ZK.Settings.MipLevels) + 1;

    auto create = [&](D3DPOOL pool, IDirect3DTexture9** texture) {
        return D3DXCreateTextureFromFileInMemoryEx(ZK.Device, file.Data, size, w, h, levels, 0,
                                                   info.Format, pool, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, texture);
    };
    const auto pool = static_cast<D3DPOOL>(ZK.Settings.TextureMemoryPool);
    IDirect3DTexture9* texture = nullptr;
    HRESULT result = create(pool, &texture);
    if (pool == D3DPOOL_DEFAULT && result == D3DERR_OUTOFVIDEOMEMORY)
        result = create(D3DPOOL_MANAGED, &texture);
    if (FAILED(result) || !texture)
        return nullptr;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *format = info.Format;
    return texture;
}

} // namespace Zelkor
