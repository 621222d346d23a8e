// The surface forms of the 8-bit BMP and PCX readers and writers: the pixel
// readers' one-byte-per-pixel pictures are copied into new P8 surfaces, and a
// locked 8-bit surface is handed to the pixel writers with its own pitch.
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Textures/ZK_Surface.h"

namespace Zelkor {

ZKSurface* ZKImage::SurfaceFromPixels(unsigned char* pixels, int width, int height) {
    if (!pixels)
        return nullptr;
    ZKSurface* surface = ZK.CreateSurface(width, height, D3DFMT_P8);
    int pitch = 0;
    auto* bits = surface ? static_cast<unsigned char*>(surface->Lock(&pitch)) : nullptr;
    if (!bits) {
        if (surface)
            surface->Release();
        ZK.DeleteSurface(surface);
        ZK.free(pixels);
        return nullptr;
    }
    for (int row = 0; row < height; ++row)
        std::memcpy(bits + static_cast<std::int64_t>(row) * pitch,
                    pixels + static_cast<std::int64_t>(row) * width, width);
    surface->Unlock();
    ZK.free(pixels);
    return surface;
}

ZKSurface* ZKImage::LoadBMP(const char* fileName, color* palette) {
    int width = 0, height = 0;
    unsigned char* pixels = LoadBMPPixels(fileName, palette, &width, &height);
    return SurfaceFromPixels(pixels, width, height);
}

ZKSurface* ZKImage::LoadPCX(const char* fileName, color* palette) {
    int width = 0, height = 0;
    unsigned char* pixels = LoadPCXPixels(fileName, palette, &width, &height);
    return SurfaceFromPixels(pixels, width, height);
}

short ZKImage::SaveSurface(PixelWriter writer, const char* fileName, ZKSurface* surface,
                           const color* palette) {
    // The writers take one byte per pixel: wider formats are refused rather
    // than written as garbage.
    D3DSURFACE_DESC description{};
    if (!surface || !palette || FAILED(surface->GetDescription(&description)) ||
        (description.Format != D3DFMT_P8 && description.Format != D3DFMT_L8 &&
         description.Format != D3DFMT_A8))
        return 1;
    int pitch = 0;
    auto* bits = static_cast<const unsigned char*>(surface->Lock(&pitch));
    if (!bits)
        return 1;
    short result = (this->*writer)(fileName, bits, static_cast<int>(description.Width),
                                   static_cast<int>(description.Height), pitch, palette);
    surface->Unlock();
    return result;
}

short ZKImage::SaveBMP(const char* fileName, ZKSurface* surface, const color* palette) {
    return SaveSurface(&ZKImage::SaveBMPPixels, fileName, surface, palette);
}

short ZKImage::SavePCX(const char* fileName, ZKSurface* surface, const color* palette) {
    return SaveSurface(&ZKImage::SavePCXPixels, fileName, surface, palette);
}

} // namespace Zelkor
