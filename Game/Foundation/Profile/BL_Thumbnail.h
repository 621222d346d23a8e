// The save slot's thumbnail: the crop of the scene image it shows and the
// device steps that make it, kept behind one small interface so that each
// step can be made to fail.
#pragma once

#include <string>

#include "Direct3D/D3D9.h"

namespace Zelkor {
class ZKTexture;
} // namespace Zelkor

// The centred crop of a width x height scene image: height wide, half as high.
RECT BLThumbnailCrop(int width, int height);

class BLThumbnailDevice {
public:
    virtual ~BLThumbnailDevice() = default;
    virtual HRESULT CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture);
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                IDirect3DSurface9* destination);
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination);
    virtual HRESULT SaveTGA(const char* path, IDirect3DTexture9* texture);

    // The steps in use (the engine's device unless a test set others).
    static BLThumbnailDevice& Get();
    static void Set(BLThumbnailDevice* device); // null: back to the engine's device
};

// Writes "small_image.tga" of the slot folder from the scene target; every
// failing step is logged and leaves the save without its image.
void BLSaveThumbnail(const Zelkor::ZKTexture* sceneTarget, const std::string& slotFolder);
