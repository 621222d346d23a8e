// Textures: the engine's texture resource. It turns 8-bit palettised surfaces,
// 32-bit and half-float pixel buffers into Direct3D textures in the format the
// engine's texture format mode asks for, fitted to the device, with their mip
// chains (ZK_Texture.cpp), builds bump maps from height images (ZK_BumpMap.cpp)
// and re-creates render textures after a device reset (ZK_UserTexture.cpp).
#pragma once

#include <cstdint>

#include "Core/Base/ZK_Resource.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "Rendering/Textures/ZK_Surface.h"

namespace Zelkor {

struct color;

class ZKTexture : public ZKEngineResource {
public:
    // What a texture is and how it comes back after a device reset.
    enum : std::int32_t {
        Managed = 0,
        RenderTarget = 1,
        CubeRenderTarget = 2,
        ShadowMap = 3,
        ReloadedFile = 4, // a DDS file in the default pool, read again after a reset
    };

    ZKTexture() = default;
    ~ZKTexture() override;
    ZKTexture(const ZKTexture&) = delete;
    ZKTexture& operator=(const ZKTexture&) = delete;
    void OnLostDevice() override;
    void OnResetDevice() override;

    // Level 0 locked whole (no system lock); null when it cannot be locked.
    void* Lock(long* pitch);
    void Unlock();
    void ConvertTexture(ZKSurface* surface, const color* palette);
    void ConvertTexture32(unsigned char* pixels, int width, int height);
    void ConvertTextureFloat(std::uint16_t* pixels, int width, int height);
    // Fit a buffer to the device: the same buffer, or a new one after the old
    // one was freed; the sizes are updated.
    unsigned char* RescaleTexture32(unsigned char* pixels, int* width, int* height);
    std::uint16_t* RescaleTextureFloat(std::uint16_t* pixels, int* width, int* height);

    // Bump maps (ZK_BumpMap.cpp).
    IDirect3DTexture9* InitBumpMap(int mode, ZKSurface* surface, const color* palette);
    IDirect3DTexture9* InitBumpMapDot3(unsigned char* pixels, int width, int height);
    static DWORD VectortoRGBA(const D3DXVECTOR3* vector, float height);

    // The texture to bind: the 2D texture, or the cube of a cube render target.
    IDirect3DBaseTexture9* BaseTexture() const;

    IDirect3DCubeTexture9* CubeTexture = nullptr;
    ZKSurface DepthSurface;
    std::uint8_t Format = 0;
    std::int32_t Height = 0;
    IDirect3DTexture9* D3DTexture = nullptr;
    std::int32_t LastFrameUsed = 0;
    std::uint8_t Alpha = 0;
    IDirect3DTexture9* DepthTexture = nullptr;
    std::int32_t RenderType = Managed;
    std::uint8_t Multi = 0;
    std::int32_t Width = 0;
    float UScale = 0.0f;
    float VScale = 0.0f;
    std::int32_t LOD = 0;
    std::int32_t BuildingBumpMap = 0;

private:
    friend class ZKTextureInspector; // the tests' view of the private steps

    // Storage format number (0, 4, 11, 13, 14, 15, 16), the Direct3D format and
    // the bytes per texel of the chosen record.
    int DetermineFormat(D3DFORMAT* format, int* bytes);
    int DetermineNumberOfMipmaps(int width, int height);
    int MipLevelCount(int width, int height);
    ZKSurface* MipMapCreate(ZKSurface* surface, std::uint8_t level, int filter,
                            const color* palette);
    unsigned char* MipMapCreate32(const unsigned char* pixels, int width, int height,
                                  std::uint8_t level, int filter);
    std::uint16_t* MipMapCreateFloat(const std::uint16_t* pixels, int width, int height,
                                     std::uint8_t level, int filter);
    static void Make888(std::uint32_t* color32, int red, int green, int blue);
    void D3D_PutImg(int storage, D3DFORMAT format, const unsigned char* source,
                    unsigned char* destination, int sourcePitch, int destinationPitch, int width,
                    int height);
    void D3D_PutImg32(int storage, D3DFORMAT format, const unsigned char* source,
                      unsigned char* destination, int sourcePitch, int destinationPitch, int width,
                      int height);
    void D3D_PutImgFloat(const unsigned char* source, unsigned char* destination, int sourcePitch,
                         int destinationPitch, int width, int height);
    unsigned char* Resize32(const unsigned char* pixels, int width, int height, int newWidth,
                            int newHeight);
    std::uint16_t* ResizeFloat(const std::uint16_t* pixels, int width, int height, int newWidth,
                               int newHeight);
    static void ResizeHorizontalLine32(const std::uint32_t* source, std::uint32_t* destination,
                                       int step, int fraction, int fractionStep, int count,
                                       int sourceWidth);
    static void ResizeHorizontalLineFloat(const std::uint64_t* source, std::uint64_t* destination,
                                          int step, int fraction, int fractionStep, int count,
                                          int sourceWidth);
    // Creates the texture of a conversion and applies the level of detail; the
    // failure is logged and reported, and leaves null.
    IDirect3DTexture9* CreateManagedTexture(int width, int height, int levels, D3DFORMAT format,
                                            bool applyLOD);
    // Locks a level for writing; the failure is logged and reported.
    unsigned char* LockLevel(IDirect3DTexture9* texture, int level, int* pitch);
    // Releases every Direct3D object the texture holds, each distinct one once.
    void ReleaseDeviceObjects();
};

// Fits width and height to the device as textures are fitted: the device's
// maxima (`fallbackMaximum` for a maximum of 0, or no fitting at all when it is
// 0 too), powers of two when the device needs them or mip levels are made, and
// square when the device needs it.
void FitTextureSize(int* width, int* height, int fallbackMaximum);

// Packs one 8-bit red, green, blue, alpha texel into a Direct3D format by the
// engine's loss-and-shift table; false for formats without a row.
bool PackTexel(D3DFORMAT format, int red, int green, int blue, int alpha, std::uint32_t* texel);

// Bytes a texel of an uncompressed format takes; 0 for other formats.
int TexelBytes(D3DFORMAT format);

} // namespace Zelkor
