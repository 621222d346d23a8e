// Render targets written to disk: the minimap image and the editor's model
// pictures are drawn off screen and kept as DDS files.
#include <filesystem>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace BL_Util {

// The render target is copied into a system-memory texture, the only pool GetRenderTargetData
// writes to. That call also needs equal size and format, so size must match the target and the
// target must be R5G6B5; otherwise the result is false.
bool SaveRenderTargetAsDds(Zelkor::ZKTexture* target, int size, const std::string& path) {
    using Zelkor::ZK;
    IDirect3DSurface9* source = nullptr;
    if (!target || !target->D3DTexture || FAILED(target->D3DTexture->GetSurfaceLevel(0, &source)))
        return false;
    IDirect3DTexture9* copy = nullptr;
    IDirect3DSurface9* destination = nullptr;
    bool saved = false;
    if (SUCCEEDED(ZK.Device->CreateTexture(size, size, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM,
                                           &copy, nullptr)) &&
        SUCCEEDED(copy->GetSurfaceLevel(0, &destination)) &&
        SUCCEEDED(ZK.Device->GetRenderTargetData(source, destination))) {
        // An existing folder makes create_directories return false without an error, so the error
        // code is tested instead.
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        saved =
            !error && SUCCEEDED(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, copy, nullptr));
    }
    // Both pointers start as null, so a failure partway releases only what was obtained.
    if (destination)
        destination->Release();
    if (copy)
        copy->Release();
    source->Release();
    return saved;
}

} // namespace BL_Util
