// The thumbnail of a save slot: "small_image.tga", 64 x 32, the centred crop
// of the scene image scaled with linear filtering.
#include "Foundation/Profile/BL_Thumbnail.h"

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "System/Win32Files.h"

using Zelkor::ZK;

namespace {

// One slot shared by Get and Set, returned by reference so that Set can assign to it. Null means
// that no replacement is set. As a local static it is ready at first use, even during start-up.
BLThumbnailDevice*& Override() {
    static BLThumbnailDevice* device = nullptr;
    return device;
}

// Accepts null and leaves null behind, so one clean-up block can serve every exit, however far the
// work got.
template <typename T> void Release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace

// Takes a piece as wide as the image is high and half as tall, the 2:1 shape of the thumbnail, so
// nothing is stretched. For 1920 x 1080: left 960 - 540 = 420, top 540 - 270 = 270, right 1500,
// bottom 810. The width must be at least the height; 600 x 800 would give left -100.
RECT BLThumbnailCrop(int width, int height) {
    const float h = static_cast<float>(height);
    RECT crop;
    const float left = static_cast<float>(width / 2) - h * 0.5f;
    const float top = static_cast<float>(height / 2) - h * 0.25f;
    crop.left = static_cast<LONG>(left);
    crop.top = static_cast<LONG>(top);
    crop.right = static_cast<LONG>(left + h);
    crop.bottom = static_cast<LONG>(top + h * 0.5f);
    return crop;
}

// Asks for a single mip level. Without a device the three wrappers return an error code, so the
// caller handles it like a failed Direct3D call.
HRESULT BLThumbnailDevice::CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!ZK.Device)
        return D3DERR_INVALIDCALL;
    return ZK.Device->CreateTexture(width, height, 1, usage, format, pool, texture, nullptr);
}

// The null destination rectangle means the whole surface, so the crop is scaled to whatever size
// the destination has.
HRESULT BLThumbnailDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                       IDirect3DSurface9* destination) {
    if (!ZK.Device)
        return D3DERR_INVALIDCALL;
    return ZK.Device->StretchRect(source, sourceRect, destination, nullptr, D3DTEXF_LINEAR);
}

// Direct3D 9 wants a system-memory destination of the same size and format as the target, so the
// two textures made in BLSaveThumbnail must be changed together.
HRESULT BLThumbnailDevice::GetRenderTargetData(IDirect3DSurface9* target,
                                               IDirect3DSurface9* destination) {
    if (!ZK.Device)
        return D3DERR_INVALIDCALL;
    return ZK.Device->GetRenderTargetData(target, destination);
}

HRESULT BLThumbnailDevice::SaveTGA(const char* path, IDirect3DTexture9* texture) {
    return D3DXSaveTextureToTGAFileA(path, texture);
}

// The replacement wins while one is set. Set stores only the pointer, so the object must outlive
// its use, until Set is called with null or another device.
BLThumbnailDevice& BLThumbnailDevice::Get() {
    static BLThumbnailDevice engineDevice;
    return Override() ? *Override() : engineDevice;
}

void BLThumbnailDevice::Set(BLThumbnailDevice* device) {
    Override() = device;
}

// The image goes from the scene target to a small render target, where it is scaled, then to a
// system-memory copy, then to the file. Failures are logged and not returned, so the save itself
// goes on without an image.
void BLSaveThumbnail(const Zelkor::ZKTexture* sceneTarget, const std::string& slotFolder) {
    Logger_t& log = BL_Util::GetMainLog();
    if (!sceneTarget || !sceneTarget->D3DTexture) {
        log.Error("BLGameApplication::SaveScreenshortImage no render target texture!; save will "
                  "be without image");
        return;
    }
    BLThumbnailDevice& device = BLThumbnailDevice::Get();
    // All start as null, because the releases at the end run whichever step failed.
    IDirect3DTexture9* small = nullptr;
    IDirect3DTexture9* copy = nullptr;
    IDirect3DSurface9* sceneSurface = nullptr;
    IDirect3DSurface9* smallSurface = nullptr;
    IDirect3DSurface9* copySurface = nullptr;
    const std::string path = slotFolder + "\\small_image.tga";
    // Made as a render target because StretchRect is to scale into it and GetRenderTargetData to
    // read from it.
    HRESULT result = device.CreateTexture(64, 32, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                          D3DPOOL_DEFAULT, &small);
    if (FAILED(result)) {
        log.Error("BLGameApplication::SaveScreenshortImage Impossible to create small rt texture "
                  "hr=%x; save will be without image",
                  static_cast<unsigned>(result));
    } else {
        // The crop follows the real size of the texture's top level, not an assumed screen size.
        D3DSURFACE_DESC scene{};
        sceneTarget->D3DTexture->GetLevelDesc(0, &scene);
        const RECT crop =
            BLThumbnailCrop(static_cast<int>(scene.Width), static_cast<int>(scene.Height));
        // GetSurfaceLevel adds a reference, which the releases below give back. The scene texture
        // itself stays with the caller.
        sceneTarget->D3DTexture->GetSurfaceLevel(0, &sceneSurface);
        small->GetSurfaceLevel(0, &smallSurface);
        result = device.StretchRect(sceneSurface, &crop, smallSurface);
        // Each step runs only if the one before succeeded; the assignments inside the conditions
        // keep the failing step's code for its log entry.
        if (FAILED(result)) {
            log.Error("BLGameApplication::SaveScreenshortImage Stretch rect doesn't work hr=%x; "
                      "save will be without image",
                      static_cast<unsigned>(result));
        } else if (FAILED(result = device.CreateTexture(64, 32, 0, D3DFMT_A8R8G8B8,
                                                        D3DPOOL_SYSTEMMEM, &copy))) {
            log.Error("BLGameApplication::SaveScreenshortImage Impossible to create small texture "
                      "hr=%x; save will be without image",
                      static_cast<unsigned>(result));
        } else {
            copy->GetSurfaceLevel(0, &copySurface);
            result = device.GetRenderTargetData(smallSurface, copySurface);
            if (FAILED(result))
                log.Error("BLGameApplication::SaveScreenshortImage Impossible to obtain render "
                          "target data hr=%x; save will be without image",
                          static_cast<unsigned>(result));
            else if (FAILED(result = device.SaveTGA(path.c_str(), copy))) {
                log.Error("BLGameApplication::SaveScreenshortImage Impossible to save texture to "
                          "file %s code %x; save will be without image",
                          path.c_str(), static_cast<unsigned>(result));
                // Without image means without a cut one (a full disk).
                DeleteFileA(path.c_str());
            }
        }
    }
    // Reached after success and after each failure past the first check; what was never obtained
    // is still null and is skipped.
    Release(copySurface);
    Release(smallSurface);
    Release(sceneSurface);
    Release(copy);
    Release(small);
}
