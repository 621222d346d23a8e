// Bump maps from height images: du/dv textures (V8U8, L6V5U5, X8L8V8U8) from
// 8-bit palettised heights, whose levels come from the palette-averaging mip
// step in its height mode, and DOT3 normal maps (A8R8G8B8) from 32-bit heights.
#include <algorithm>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

// Builds textures that hold slopes or surface directions from the height differences between
// neighbouring texels. Both builders create the whole mip chain first, then for each level make a
// reduced height image, lock the level, fill it row by row by pitch and free the image again. The
// old D3DTexture is released just after the new one is built, so a failed creation leaves it in
// place. The returned pointer shares the member's reference. Here mode 13 selects L6V5U5, 14
// selects X8L8V8U8, and other modes select V8U8.
IDirect3DTexture9* ZKTexture::InitBumpMap(int mode, ZKSurface* surface, const color* palette) {
    if (!surface || !surface->Surface) {
        // Nothing to build from, whatever the error handler answers.
        ZK.FatalError("Bump map image not loaded", "InitBump");
        return nullptr;
    }
    const D3DFORMAT format = mode == 13   ? D3DFMT_L6V5U5
                             : mode == 14 ? D3DFMT_X8L8V8U8
                                          : D3DFMT_V8U8;
    const int width = static_cast<int>(surface->GetWidth());
    const int height = static_cast<int>(surface->GetHeight());
    const int levels = MipLevelCount(width, height);
    // Raised before the texture is created and the height levels are made, and lowered again on
    // each path that returns after this point.
    BuildingBumpMap = 1;
    IDirect3DTexture9* texture = CreateManagedTexture(width, height, levels, format, false);
    if (!texture) {
        BuildingBumpMap = 0;
        return nullptr;
    }
    for (int level = 0; level < levels; ++level) {
        // Level 0 too: the step turns palette indices into heights.
        ZKSurface* heights = MipMapCreate(surface, static_cast<std::uint8_t>(level), 1, palette);
        if (!heights)
            break;
        int sourcePitch = 0, pitch = 0;
        // The level is locked just when the source lock worked, so a null destination stands for
        // either failure, and one test after the cleanup ends the loop for both.
        const auto* source = static_cast<const unsigned char*>(heights->Lock(&sourcePitch));
        unsigned char* destination = source ? LockLevel(texture, level, &pitch) : nullptr;
        if (source && destination) {
            const int w = static_cast<int>(heights->GetWidth());
            const int h = static_cast<int>(heights->GetHeight());
            auto at = [&](int x, int y) {
                return static_cast<int>(source[static_cast<std::int64_t>(y) * sourcePitch + x]);
            };
            for (int y = 0; y < h; ++y) {
                unsigned char* out = destination + static_cast<std::int64_t>(y) * pitch;
                for (int x = 0; x < w; ++x) {
                    const int c = at(x, y);
                    // At an edge the missing neighbour is replaced by the texel itself, so the
                    // slope there comes from one side and no read leaves the image.
                    const int l = x == 0 ? c : at(x - 1, y);
                    const int r = x == w - 1 ? c : at(x + 1, y);
                    const int u = y == 0 ? c : at(x, y - 1);
                    const int d = y == h - 1 ? c : at(x, y + 1);
                    // Heights rising to the right give a negative value: 10, 20, 40 yields 10 - 40
                    // = -30, stored as the signed byte 0xE2.
                    int du = l - r;
                    if (c < l && c < r) // a pit slopes towards its steeper side
                        du = std::max(l - c, c - r);
                    const int dv = u - d;
                    if (format == D3DFMT_V8U8) {
                        out[x * 2] = static_cast<unsigned char>(du);
                        out[x * 2 + 1] = static_cast<unsigned char>(dv);
                    } else if (format == D3DFMT_L6V5U5) {
                        // Five bits remain for each slope, so the low three are dropped: -30 >> 3
                        // is -4, which masks to 28. The value is then written low byte first.
                        const auto value = static_cast<std::uint16_t>(
                            ((0xFC00 | ((dv >> 3) & 31)) << 5) | ((du >> 3) & 31));
                        out[x * 2] = static_cast<unsigned char>(value);
                        out[x * 2 + 1] = static_cast<unsigned char>(value >> 8);
                    } else {
                        out[x * 4] = static_cast<unsigned char>(du);
                        out[x * 4 + 1] = static_cast<unsigned char>(dv);
                        out[x * 4 + 2] = 255;
                        out[x * 4 + 3] = 0;
                    }
                }
            }
            texture->UnlockRect(static_cast<UINT>(level));
        }
        // Cleanup runs before the failure test below, so the height image is given back even when
        // the level could not be locked.
        if (source)
            heights->Unlock();
        heights->Release();
        ZK.DeleteSurface(heights);
        if (!destination)
            break;
    }
    if (D3DTexture)
        D3DTexture->Release();
    D3DTexture = texture;
    BuildingBumpMap = 0;
    return texture;
}

// Takes 32-bit pixels and stores a unit normal per texel instead of two slopes. Empty input is
// reported and returns null before anything is created. If a level fails, the loop stops and the
// texture still replaces the old one, with the levels filled so far.
IDirect3DTexture9* ZKTexture::InitBumpMapDot3(unsigned char* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) {
        ZK.FatalError("Bump map image not loaded", "InitBump");
        return nullptr;
    }
    const int levels = MipLevelCount(width, height);
    IDirect3DTexture9* texture =
        CreateManagedTexture(width, height, levels, D3DFMT_A8R8G8B8, false);
    if (!texture)
        return nullptr;
    for (int level = 0; level < levels; ++level) {
        unsigned char* image =
            MipMapCreate32(pixels, width, height, static_cast<std::uint8_t>(level), 1);
        if (!image)
            break;
        int pitch = 0;
        unsigned char* destination = LockLevel(texture, level, &pitch);
        // Each level halves the size but never drops below 1: an 8 by 2 image at level 2 is 2 by
        // 1. These sizes also give the row length of `image`, whose rows have no padding.
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        if (destination) {
            auto texel = [&](int x, int y) {
                std::uint32_t value;
                std::memcpy(&value, image + (static_cast<std::int64_t>(y) * w + x) * 4, 4);
                return value;
            };
            // Heights are the third byte (blue) of each texel.
            auto heightAt = [&](int x, int y) {
                return image[(static_cast<std::int64_t>(y) * w + x) * 4 + 2] / 255.0f;
            };
            for (int y = 0; y < h; ++y) {
                unsigned char* out = destination + static_cast<std::int64_t>(y) * pitch;
                for (int x = 0; x < w; ++x) {
                    // Past the last column or row the texel is compared with itself, which gives a
                    // slope of zero there.
                    const int right = x == w - 1 ? x : x + 1;
                    const int below = y == h - 1 ? y : y + 1;
                    std::uint32_t value = 0;
                    // Where the texel and both neighbours are zero in all four bytes, the output
                    // stays 0 instead of becoming an upright normal.
                    if (texel(x, y) || texel(right, y) || texel(x, below)) {
                        const float center = heightAt(x, y);
                        // The normal leans away from rising heights. A texel of height 0 with 1 to
                        // its right and 0 below gives (-1, 0, 1), which normalizes to about
                        // (-0.707, 0, 0.707) and packs to 0x002680D9.
                        D3DXVECTOR3 normal(-(heightAt(right, y) - center),
                                           -(heightAt(x, below) - center), 1.0f);
                        D3DXVec3Normalize(&normal, &normal);
                        value = VectortoRGBA(&normal, center);
                    }
                    std::memcpy(out + x * 4, &value, 4);
                }
            }
            texture->UnlockRect(static_cast<UINT>(level));
        }
        ZK.free(image);
        if (!destination)
            break;
    }
    if (D3DTexture)
        D3DTexture->Release();
    D3DTexture = texture;
    return texture;
}

// Maps each component from -1..1 to 1..255, with 0 at 128, and packs x, y and z from the third
// byte down, leaving the top byte 0. An upright normal (0, 0, 1) becomes 0x008080FF. The input
// must be normalized, or a component could spill into the next byte.
DWORD ZKTexture::VectortoRGBA(const D3DXVECTOR3* vector, float /*height*/) {
    const auto component = [](float value) {
        return static_cast<std::int64_t>(value * 127.0f + 128.0f);
    };
    const std::int64_t packed =
        (component(vector->x) * 256 + component(vector->y)) * 256 + component(vector->z);
    return static_cast<DWORD>(packed);
}

} // namespace Zelkor
