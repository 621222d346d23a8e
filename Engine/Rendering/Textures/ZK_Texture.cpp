// Textures from image data: the format chosen from the texture format mode, the
// sizes fitted to the device, the mip chains built from level 0, the packing of
// texels into the locked levels, and binding to the texture stages.
#include "Rendering/Textures/ZK_Texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <Imath/half.h>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace {

constexpr const char* ModulePath = "..\\..\\Rendering\\ZK_Texture";
constexpr int CreateSite = 1016;
constexpr int LockSite = 1041;

// Default-format slots of ZKEngine::DefaultTextureFormats.
enum Slot {
    // The order is the index into DefaultTextureFormats, whose entries are indexes into
    // ZK.TextureFormats, with -1 for a slot that has no format. Moving a name here changes which
    // entry is read.
    SlotP8,
    SlotRGB565,
    SlotRGB555,
    SlotRGBA4444,
    SlotRGBA8888,
    SlotA16,
    SlotL6V5U5,
    SlotX8L8V8U8,
    SlotV8U8
};

// Loss and shift of alpha, red, green and blue per format.
struct PackRow {
    // Loss is how many low bits of an 8-bit channel are dropped, and shift is where the rest lands
    // in the texel. A loss of 16 marks a channel the format does not have.
    D3DFORMAT format;
    int alphaLoss, alphaShift, redLoss, redShift, greenLoss, greenShift, blueLoss, blueShift;
};
// PackTexel searches this table by format. A format without a row is refused there, and
// D3D_PutImg32 then writes nothing. Opaque white in A1R5G5B5 becomes 1 << 15, 31 << 10, 31 << 5
// and 31, together 0xFFFF.
constexpr PackRow PackTable[] = {
    {D3DFMT_R8G8B8, 16, 0, 0, 16, 0, 8, 0, 0},  {D3DFMT_A8R8G8B8, 0, 24, 0, 16, 0, 8, 0, 0},
    {D3DFMT_R5G6B5, 16, 0, 3, 11, 2, 5, 3, 0},  {D3DFMT_A1R5G5B5, 7, 15, 3, 10, 3, 5, 3, 0},
    {D3DFMT_A4R4G4B4, 4, 12, 4, 8, 4, 4, 4, 0}, {D3DFMT_R3G3B2, 16, 0, 5, 5, 5, 2, 6, 0},
    {D3DFMT_A8R3G3B2, 0, 8, 5, 5, 5, 2, 6, 0},  {D3DFMT_A8, 0, 0, 0, 0, 0, 0, 0, 0},
    {D3DFMT_L8, 0, 0, 0, 0, 0, 0, 0, 0},        {D3DFMT_A8L8, 0, 0, 0, 0, 0, 0, 0, 0},
    {D3DFMT_A4L4, 0, 0, 0, 0, 0, 0, 0, 0},      {D3DFMT_V8U8, 0, 0, 0, 0, 0, 0, 0, 0},
    {D3DFMT_L6V5U5, 0, 0, 0, 0, 0, 0, 0, 0},    {D3DFMT_X8L8V8U8, 0, 0, 0, 0, 0, 0, 0, 0},
};

// A red of 200 with loss 3 and shift 11 becomes 25 << 11 = 0xC800. The mask to 255 keeps an
// oversized value from spilling into the neighbouring channel.
std::uint32_t Channel(int value, int loss, int shift) {
    if (loss >= 16)
        return 0;
    return (static_cast<std::uint32_t>(value & 255) >> loss) << shift;
}

// Writes the low `bytes` bytes of a texel.
void StoreTexel(unsigned char* destination, std::uint32_t texel, int bytes) {
    // The lowest byte goes first, the little-endian layout Direct3D texels have in memory. Writing
    // byte by byte also serves 3-byte texels and needs no alignment.
    for (int i = 0; i < bytes; ++i)
        destination[i] = static_cast<unsigned char>(texel >> (8 * i));
}

// The texel size a conversion writes: what its storage format asks for, never
// more than the chosen Direct3D format holds (the fallback record may be narrower).
int WrittenBytes(int storage, D3DFORMAT format) {
    // Writing four bytes per texel into a two-byte format would run past the end of the row, hence
    // the smaller of the two. A format unknown to TexelBytes gives 0, which D3D_PutImg32 rejects.
    return std::min(storage == 16 ? 4 : 2, TexelBytes(format));
}

// Halves the maximum until the next halving would no longer hold the size. With a maximum of 2048,
// 300 gives 512 and 256 stays 256. Sizes above the maximum come down to it, and with that maximum
// nothing goes below 8, so 5 gives 8.
int FitSide(int size, int maximum) {
    int chain = maximum;
    for (;;) {
        if (size > chain / 2)
            return chain;
        chain /= 2;
        if (chain <= 8)
            return chain;
    }
}

// Sides shrink separately and stop at 1, as Direct3D sizes its levels: 256 x 16 at level 5 is 8 x
// 1.
int LevelSide(int size, int level) {
    return std::max(1, size >> level);
}

} // namespace

// Gives 0 for a format not listed, which includes the block-compressed ones, as they have no whole
// number of bytes per texel. Callers must treat 0 as unsupported.
int TexelBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
    case D3DFMT_P8:
        return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_A8P8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_D16:
        return 2;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_R32F:
    case D3DFMT_G16R16F:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D32:
        return 4;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
    case D3DFMT_Q16W16V16U16:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

// Takes 8-bit channels and builds the texel by OR-ing the shifted parts. When the format has no
// row it returns false and leaves *texel untouched.
bool PackTexel(D3DFORMAT format, int red, int green, int blue, int alpha, std::uint32_t* texel) {
    for (const PackRow& row : PackTable) {
        if (row.format != format)
            continue;
        *texel = Channel(alpha, row.alphaLoss, row.alphaShift) |
                 Channel(red, row.redLoss, row.redShift) |
                 Channel(green, row.greenLoss, row.greenShift) |
                 Channel(blue, row.blueLoss, row.blueShift);
        return true;
    }
    return false;
}

// Changes both sizes in place. The fallback stands in for a maximum the device reports as 0:
// ZKSurface::Rescale passes 2048, while the 32-bit and float rescaling pass 0, which leaves the
// sizes alone in that case.
void FitTextureSize(int* width, int* height, int fallbackMaximum) {
    int maxWidth = ZK.Caps.MaxTextureWidth ? ZK.Caps.MaxTextureWidth : fallbackMaximum;
    int maxHeight = ZK.Caps.MaxTextureHeight ? ZK.Caps.MaxTextureHeight : fallbackMaximum;
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    // Any setting other than a single level also asks for fitted sides, even on a device that
    // takes free sizes. Without either condition the sizes pass through, not even limited to the
    // maximum.
    if (ZK.Caps.Pow2Textures || ZK.Settings.MipLevels != 1) {
        *width = FitSide(*width, maxWidth);
        *height = FitSide(*height, maxHeight);
    }
    // Squaring comes after the fit so that it works on fitted sides: 300 x 100 with a maximum of
    // 2048 becomes 512 x 128 and then 512 x 512.
    if (ZK.Caps.SquareTexture)
        *width = *height = std::max(*width, *height);
}

// ---- Record --------------------------------------------------------------------------

ZKTexture::~ZKTexture() {
    ReleaseDeviceObjects();
}

void ZKTexture::ReleaseDeviceObjects() {
    // A cube render target's cube is held in CubeTexture only (see BaseTexture);
    // the depth texture is a separate object.
    if (D3DTexture)
        D3DTexture->Release();
    if (CubeTexture)
        CubeTexture->Release();
    // DepthTexture may point to the same object as D3DTexture. That object has just been released
    // above, and a second release would drop a reference this record does not hold.
    if (DepthTexture && static_cast<void*>(DepthTexture) != static_cast<void*>(D3DTexture))
        DepthTexture->Release();
    // Cleared pointers make a repeated call harmless, which matters because the destructor calls
    // this too, possibly after an explicit release.
    D3DTexture = nullptr;
    CubeTexture = nullptr;
    DepthTexture = nullptr;
    DepthSurface.Release();
}

// Returns a borrowed pointer without adding a reference. The 2D texture wins when both are set,
// and the result is null when neither is.
IDirect3DBaseTexture9* ZKTexture::BaseTexture() const {
    if (D3DTexture)
        return D3DTexture;
    return CubeTexture;
}

// Locks level 0 only. D3DLOCK_NOSYSLOCK keeps Direct3D from holding the system-wide lock
// meanwhile, so the rest of the desktop goes on responding during a long one. On failure the pitch
// is left as it was.
void* ZKTexture::Lock(long* pitch) {
    if (!D3DTexture)
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(D3DTexture->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK)))
        return nullptr;
    if (pitch)
        *pitch = locked.Pitch;
    return locked.pBits;
}

void ZKTexture::Unlock() {
    if (D3DTexture)
        D3DTexture->UnlockRect(0);
}

// ---- Format and level count ---------------------------------------------------------

int ZKTexture::DetermineFormat(D3DFORMAT* format, int* bytes) {
    const bool log = ZK.Settings.LogEnabled != 0;
    // Works in two stages: the engine's mode becomes a storage number, and that picks a record of
    // the device's formats. The returned storage may differ from the one first chosen, and must be
    // handed on to the D3D_PutImg functions together with *format, since it tells them how to
    // write.
    const int mode = ZK.TextureFormat;
    if (log)
        ZK.LogMessage(1, "Determine texture format.. current format is %i", mode);
    int storage;
    switch (mode) {
    case 0:
    case 2:
    case 5:
    case 7:
        storage = 0;
        break;
    case 1:
    case 3:
    case 4:
    case 6:
    case 9:
    case 10:
        storage = 4;
        break;
    case 11:
    case 12:
        storage = 11;
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        storage = mode;
        break;
    default:
        // An unknown mode is treated like mode 0 instead of failing, so the conversion still has a
        // format to work with.
        if (log)
            ZK.LogMessage(1, "  Unknown texture format.. assuming RGB565");
        storage = 0;
        break;
    }
    if (log)
        ZK.LogMessage(1, "Modified format is %i", storage);

    // Turns a storage number into the slot that holds the device's format for it.
    auto slotOf = [](int s) {
        switch (s) {
        case 0:
            return SlotRGB565;
        case 4:
            return SlotRGBA4444;
        case 11:
            return SlotP8;
        case 13:
            return SlotL6V5U5;
        case 14:
            return SlotX8L8V8U8;
        case 15:
            return SlotV8U8;
        case 16:
            return SlotRGBA8888;
        default:
            return SlotA16;
        }
    };
    auto bytesOf = [](int s) {
        switch (s) {
        case 11:
            return 1;
        case 14:
            return 3;
        case 16:
            return 4;
        case 18:
            return 8;
        default:
            return 2;
        }
    };
    // First fallback, taken before the record is read: palettized and 32-bit storage fall back to
    // 565, and two of the bump layouts to V8U8. Mode 16 on a device without an RGBA8888 entry thus
    // ends with storage 0 and 2 bytes.
    if (ZK.DefaultTextureFormats[slotOf(storage)] == -1) {
        if (storage == 11 || storage == 16 || storage == 18)
            storage = 0;
        else if (storage == 13 || storage == 14)
            storage = 15;
    }
    // Looked up afresh because the storage may just have changed; the byte count follows the new
    // storage too.
    int record = ZK.DefaultTextureFormats[slotOf(storage)];
    *bytes = bytesOf(storage);
    // Second fallback: the P8 slot, with storage 11 so that D3D_PutImg copies indexes instead of
    // packing colours.
    if (record == -1) {
        if (log)
            ZK.LogMessage(1, " Still unknown texture format.. assuming 8 bit");
        record = ZK.DefaultTextureFormats[SlotP8];
        *bytes = 1;
        storage = 11;
        if (record == -1) {
            if (log)
                ZK.LogMessage(1, " Still unknown texture format.. assuming first format");
            // Last resort: the first record, whatever its format. It need not match storage 0,
            // which is why WrittenBytes and the row search in PackTexel check the actual format
            // again.
            record = 0;
            storage = 0;
        }
    }
    if (log)
        ZK.LogMessage(1, " Format Chosen: %i", record);
    *format = static_cast<D3DFORMAT>(ZK.TextureFormats[record].Format);
    return storage;
}

int ZKTexture::DetermineNumberOfMipmaps(int width, int height) {
    // Counts levels while both sides stay above 8, up to 5 in all. 256 x 64 goes to 128 x 32, 64 x
    // 16 and 32 x 8, where it stops with 4 levels.
    int count = 1;
    const int originalWidth = width, originalHeight = height;
    while (width > 8 && height > 8 && count < 5) {
        width /= 2;
        height /= 2;
        ++count;
    }
    if (ZK.Settings.LogEnabled)
        ZK.LogMessage(1, " Mipmaps: %i  from width %i height %i", count, originalWidth,
                      originalHeight);
    return count;
}

int ZKTexture::MipLevelCount(int width, int height) {
    // A setting of -1 means automatic; other values are taken as a count and limited below.
    int count = ZK.Settings.MipLevels == -1 ? DetermineNumberOfMipmaps(width, height)
                                            : ZK.Settings.MipLevels;
    // No more levels than the chain has: a larger setting would only make the
    // texture creation fail.
    int chain = 1;
    // The full chain is set by the longer side: 256 x 64 passes 256, 128 and so on down to 1,
    // which is 9 levels.
    for (int side = std::max(width, height); side > 1; side /= 2)
        ++chain;
    // The lower bound matters as well: Direct3D reads a level count of 0 as a request for the
    // whole chain, while the conversion loops fill only the levels below the count.
    return std::clamp(count, 1, chain);
}

// ---- Device objects of a conversion -------------------------------------------------

IDirect3DTexture9* ZKTexture::CreateManagedTexture(int width, int height, int levels,
                                                   D3DFORMAT format, bool applyLOD) {
    IDirect3DTexture9* texture = nullptr;
    // Starts as a failure so that a missing device or an empty size takes the same reporting path
    // as a creation Direct3D refused.
    HRESULT result = D3DERR_INVALIDCALL;
    if (ZK.Device && width > 0 && height > 0)
        result = ZK.Device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height),
                                          static_cast<UINT>(levels), 0, format, D3DPOOL_MANAGED,
                                          &texture, nullptr);
    if (FAILED(result) || !texture) {
        ZK.LogD3DFailure(ModulePath, CreateSite, result, ZKEngine::D3DFailurePrefix::Blank);
        ZK.FatalError("CreateSurface for texture failed", nullptr);
        return nullptr;
    }
    // SetLOD works only on managed textures, the pool used above. It names the most detailed level
    // Direct3D may use and is limited to the last one: with 4 levels, a setting of 6 becomes 3.
    if (applyLOD && ZK.Settings.TextureLOD > 0)
        texture->SetLOD(static_cast<DWORD>(std::min(levels - 1, ZK.Settings.TextureLOD)));
    return texture;
}

// Locks one level for writing. After a non-null result the caller must call UnlockRect for the
// same level; after null the pitch is not set and there is nothing to unlock.
unsigned char* ZKTexture::LockLevel(IDirect3DTexture9* texture, int level, int* pitch) {
    D3DLOCKED_RECT locked{};
    const HRESULT result = texture->LockRect(static_cast<UINT>(level), &locked, nullptr, 0);
    if (FAILED(result)) {
        ZK.LogD3DFailure(ModulePath, LockSite, result, ZKEngine::D3DFailurePrefix::Blank);
        ZK.FatalError("Lock failed while loading surface.", nullptr);
        return nullptr;
    }
    *pitch = locked.Pitch;
    return static_cast<unsigned char*>(locked.pBits);
}

// ---- Conversions ----------------------------------------------------------------------

void ZKTexture::ConvertTexture(ZKSurface* surface, const color* palette) {
    // Turns an 8-bit surface into a managed texture, level by level. The palette passed in serves
    // the averaging of the smaller levels, while D3D_PutImg takes the colours it writes from
    // ZK.Palette. The surface stays the caller's.
    const int mode = ZK.TextureFormat;
    // Bump modes have their own path, but only if the device has a format in the matching slot.
    // Otherwise the mode is reset first, because DetermineFormat reads ZK.TextureFormat again and
    // would pick a bump storage.
    if (mode == 13 || mode == 14 || mode == 15) {
        const int slot = mode == 13 ? SlotL6V5U5 : mode == 14 ? SlotX8L8V8U8 : SlotV8U8;
        if (ZK.DefaultTextureFormats[slot] != -1) {
            InitBumpMap(mode, surface, palette);
            return;
        }
        ZK.TextureFormat = 0; // for every later texture as well
    }
    if (!surface || !surface->Surface)
        return;
    D3DFORMAT format{};
    int bytes = 0;
    const int storage = DetermineFormat(&format, &bytes);
    const int width = static_cast<int>(surface->GetWidth());
    const int height = static_cast<int>(surface->GetHeight());
    const int levels = MipLevelCount(width, height);
    IDirect3DTexture9* texture = CreateManagedTexture(width, height, levels, format, true);
    if (!texture)
        return;
    for (int level = 0; level < levels; ++level) {
        // Each smaller level is made from the full-size surface and not from the level before, so
        // rounding to the palette does not pile up. Level 0 is the caller's own surface.
        ZKSurface* image =
            level == 0 ? surface
                       : MipMapCreate(surface, static_cast<std::uint8_t>(level), 1, palette);
        if (!image)
            break;
        int destinationPitch = 0, sourcePitch = 0;
        unsigned char* destination = LockLevel(texture, level, &destinationPitch);
        // The source is locked only once the destination is, so a failed destination leaves no
        // source lock to undo.
        const auto* source =
            destination ? static_cast<unsigned char*>(image->Lock(&sourcePitch)) : nullptr;
        if (source)
            D3D_PutImg(storage, format, source, destination, sourcePitch, destinationPitch,
                       LevelSide(width, level), LevelSide(height, level));
        if (source)
            image->Unlock();
        if (destination && FAILED(texture->UnlockRect(static_cast<UINT>(level))) && bytes == 1)
            ZK.FatalError("Create palette failed while loading surface.", nullptr);
        // Made levels belong to this loop and are released here; level 0 must not be.
        if (level > 0) {
            image->Release();
            ZK.DeleteSurface(image);
        }
        // Leaves the loop only now, after the made image has been deleted, so a failed lock does
        // not leak it.
        if (!destination)
            break;
    }
    // The old texture is released only when the new one exists. A failed creation returns earlier
    // and leaves the old one bound to this record.
    if (D3DTexture)
        D3DTexture->Release();
    D3DTexture = texture;
}

void ZKTexture::ConvertTexture32(unsigned char* pixels, int width, int height) {
    // Mode 17 is handled wholly by InitBumpMapDot3, before a format is chosen.
    if (ZK.TextureFormat == 17) {
        InitBumpMapDot3(pixels, width, height);
        return;
    }
    if (!pixels || width <= 0 || height <= 0)
        return;
    D3DFORMAT format{};
    int bytes = 0;
    const int storage = DetermineFormat(&format, &bytes);
    const int levels = MipLevelCount(width, height);
    IDirect3DTexture9* texture = CreateManagedTexture(width, height, levels, format, true);
    if (!texture)
        return;
    for (int level = 0; level < levels; ++level) {
        // The made buffer is kept in a pointer of its own, apart from the image being read, so the
        // free below cannot hit the caller's pixels on level 0.
        unsigned char* made =
            level == 0 ? nullptr
                       : MipMapCreate32(pixels, width, height, static_cast<std::uint8_t>(level), 1);
        const unsigned char* image = level == 0 ? pixels : made;
        if (!image)
            break;
        int pitch = 0;
        unsigned char* destination = LockLevel(texture, level, &pitch);
        const int levelWidth = LevelSide(width, level);
        if (destination) {
            // The image rows are tightly packed, four bytes per texel, whereas the pitch of the
            // locked level is Direct3D's choice. A level 64 wide has a source pitch of 256.
            D3D_PutImg32(storage, format, image, destination, levelWidth * 4, pitch, levelWidth,
                         LevelSide(height, level));
            texture->UnlockRect(static_cast<UINT>(level));
        }
        ZK.free(made);
        if (!destination)
            break;
    }
    if (D3DTexture)
        D3DTexture->Release();
    D3DTexture = texture;
}

void ZKTexture::ConvertTextureFloat(std::uint16_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    // Float images skip DetermineFormat: the format is fixed at four 16-bit halves per texel. The
    // texture LOD setting is not applied to them.
    const int levels = MipLevelCount(width, height);
    IDirect3DTexture9* texture =
        CreateManagedTexture(width, height, levels, D3DFMT_A16B16G16R16F, false);
    if (!texture)
        return;
    for (int level = 0; level < levels; ++level) {
        std::uint16_t* made = level == 0 ? nullptr
                                         : MipMapCreateFloat(pixels, width, height,
                                                             static_cast<std::uint8_t>(level), 1);
        const std::uint16_t* image = level == 0 ? pixels : made;
        if (!image)
            break;
        int pitch = 0;
        unsigned char* destination = LockLevel(texture, level, &pitch);
        const int levelWidth = LevelSide(width, level);
        if (destination) {
            // Eight bytes per texel, so a level 64 wide has source rows of 512 bytes.
            D3D_PutImgFloat(reinterpret_cast<const unsigned char*>(image), destination,
                            levelWidth * 8, pitch, levelWidth, LevelSide(height, level));
            texture->UnlockRect(static_cast<UINT>(level));
        }
        ZK.free(made);
        if (!destination)
            break;
    }
    if (D3DTexture)
        D3DTexture->Release();
    D3DTexture = texture;
}

// ---- Mip levels -----------------------------------------------------------------------

ZKSurface* ZKTexture::MipMapCreate(ZKSurface* surface, std::uint8_t level, int filter,
                                   const color* palette) {
    // Shrinks a palettized image. Indexes cannot be averaged, so the colours behind them are, and
    // the result is matched back to a palette entry. The caller must release and delete the
    // returned surface.
    if (!surface || !surface->Surface)
        return nullptr;
    const int width = static_cast<int>(surface->GetWidth());
    const int height = static_cast<int>(surface->GetHeight());
    const int levelWidth = LevelSide(width, level), levelHeight = LevelSide(height, level);
    ZKSurface* made = ZK.CreateSurface(levelWidth, levelHeight, D3DFMT_P8);
    if (!made || !made->Surface) {
        ZK.DeleteSurface(made);
        return nullptr;
    }
    int sourcePitch = 0, destinationPitch = 0;
    const auto* source = static_cast<const unsigned char*>(surface->Lock(&sourcePitch));
    auto* destination = static_cast<unsigned char*>(made->Lock(&destinationPitch));
    if (source && destination) {
        // One target texel covers a square of block x block source texels: at level 2 that is 4 x
        // 4, with a scale of 1/16.
        const int block = 1 << level;
        const float scale = 1.0f / static_cast<float>(block * block);
        // Stands in for a missing palette, so the look-ups below need no null test.
        static const color Black[256] = {};
        const color* entries = palette ? palette : Black;
        for (int y = 0; y < levelHeight; ++y) {
            for (int x = 0; x < levelWidth; ++x) {
                unsigned char index;
                // Filter 0 takes the top left texel of the block and keeps its index unchanged.
                if (filter == 0) {
                    index = source[static_cast<std::int64_t>(std::min(y * block, height - 1)) *
                                       sourcePitch +
                                   std::min(x * block, width - 1)];
                } else {
                    float red = 0, green = 0, blue = 0;
                    for (int by = 0; by < block; ++by) {
                        // Positions past the edge repeat the last row or column, so the block
                        // always has block * block samples and one scale fits. For 16 x 4 at level
                        // 3 the height is 1 and the block 8 rows deep, with row 3 counted for the
                        // rows 3 to 7.
                        const int sy = std::min(y * block + by, height - 1);
                        for (int bx = 0; bx < block; ++bx) {
                            const int sx = std::min(x * block + bx, width - 1);
                            const color& entry =
                                entries[source[static_cast<std::int64_t>(sy) * sourcePitch + sx]];
                            red += entry.red;
                            green += entry.green;
                            blue += entry.blue;
                        }
                    }
                    const auto r = static_cast<unsigned char>(red * scale);
                    const auto g = static_cast<unsigned char>(green * scale);
                    const auto b = static_cast<unsigned char>(blue * scale);
                    // While a bump map is being built the averaged red value itself is stored as
                    // the byte, with no search for a palette entry.
                    index = BuildingBumpMap ? r : ZKEngine::ClosestColor(r, g, b, entries);
                }
                destination[static_cast<std::int64_t>(y) * destinationPitch + x] = index;
            }
        }
    }
    // Each surface is unlocked only if its own lock succeeded, since either one can fail alone.
    if (source)
        surface->Unlock();
    if (destination)
        made->Unlock();
    return made;
}

unsigned char* ZKTexture::MipMapCreate32(const unsigned char* pixels, int width, int height,
                                         std::uint8_t level, int filter) {
    // Shrinks a tightly packed image of four bytes per texel. The result comes from ZK.malloc and
    // the caller must give it back with ZK.free, as ConvertTexture32 does. Null means no input or
    // no memory.
    if (!pixels)
        return nullptr;
    const int levelWidth = LevelSide(width, level), levelHeight = LevelSide(height, level);
    auto* made = static_cast<unsigned char*>(
        ZK.malloc(static_cast<std::size_t>(levelWidth) * levelHeight * 4));
    if (!made)
        return nullptr;
    const int block = 1 << level;
    const float scale = 1.0f / static_cast<float>(block * block);
    // Reads with both coordinates held inside the image, which repeats the edge texels for blocks
    // that reach beyond it.
    auto texel = [&](int x, int y) {
        return pixels + (static_cast<std::int64_t>(std::min(y, height - 1)) * width +
                         std::min(x, width - 1)) *
                            4;
    };
    for (int y = 0; y < levelHeight; ++y) {
        for (int x = 0; x < levelWidth; ++x) {
            unsigned char* out = made + (static_cast<std::int64_t>(y) * levelWidth + x) * 4;
            const unsigned char* corner = texel(x * block, y * block);
            if (filter == 0) {
                std::memcpy(out, corner, 4);
                continue;
            }
            // Only the three colour channels are averaged. Alpha is taken from the corner texel
            // below, so it stays a value found in the source and cut-out edges do not turn half
            // transparent.
            float sums[3] = {};
            for (int by = 0; by < block; ++by)
                for (int bx = 0; bx < block; ++bx) {
                    const unsigned char* in = texel(x * block + bx, y * block + by);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += in[c];
                }
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>(sums[c] * scale);
            out[3] = corner[3];
        }
    }
    return made;
}

std::uint16_t* ZKTexture::MipMapCreateFloat(const std::uint16_t* pixels, int width, int height,
                                            std::uint8_t level, int filter) {
    // The same scheme as MipMapCreate32 for four halves per texel: edges repeated, colours
    // averaged, alpha taken from the corner, result owned by the caller.
    if (!pixels)
        return nullptr;
    const int levelWidth = LevelSide(width, level), levelHeight = LevelSide(height, level);
    auto* made = static_cast<std::uint16_t*>(
        ZK.malloc(static_cast<std::size_t>(levelWidth) * levelHeight * 8));
    if (!made)
        return nullptr;
    const int block = 1 << level;
    const float scale = 1.0f / static_cast<float>(block * block);
    auto texel = [&](int x, int y) {
        return pixels + (static_cast<std::int64_t>(std::min(y, height - 1)) * width +
                         std::min(x, width - 1)) *
                            4;
    };
    for (int y = 0; y < levelHeight; ++y) {
        for (int x = 0; x < levelWidth; ++x) {
            std::uint16_t* out = made + (static_cast<std::int64_t>(y) * levelWidth + x) * 4;
            const std::uint16_t* corner = texel(x * block, y * block);
            if (filter == 0) {
                std::memcpy(out, corner, 8);
                continue;
            }
            // The running sums are halves, rounded back after every addition.
            Imath::half sums[3] = {Imath::half(0.0f), Imath::half(0.0f), Imath::half(0.0f)};
            for (int by = 0; by < block; ++by)
                for (int bx = 0; bx < block; ++bx) {
                    const std::uint16_t* in = texel(x * block + bx, y * block + by);
                    for (int c = 0; c < 3; ++c) {
                        Imath::half value;
                        value.setBits(in[c]);
                        // The rounding shapes the result: halves have 11 significant bits, so 2048
                        // + 1 falls back to 2048. Summing in float would give different levels.
                        sums[c] =
                            Imath::half(static_cast<float>(sums[c]) + static_cast<float>(value));
                    }
                }
            for (int c = 0; c < 3; ++c)
                out[c] = Imath::half(static_cast<float>(sums[c]) * scale).bits();
            out[3] = corner[3];
        }
    }
    return made;
}

// ---- Texel packing ---------------------------------------------------------------------

void ZKTexture::Make888(std::uint32_t* color32, int red, int green, int blue) {
    // Spreads a palette value of 0 to 63 over 0 to 255: 63 gives 255, and 32 gives 8160 / 63 =
    // 129. Red goes into the lowest byte, so the texel lies in memory as red, green, blue, alpha,
    // the order D3D_PutImg32 reads.
    const auto scale = [](int value) { return static_cast<std::uint32_t>(value * 255 / 63) & 255; };
    *color32 = scale(red) | (scale(green) << 8) | (scale(blue) << 16) | (255u << 24);
}

// Expands indexes to 32-bit colours through the palette and lets D3D_PutImg32 pack them. Storage
// 11 needs no colours, so its rows are copied as indexes, cut to the destination pitch.
void ZKTexture::D3D_PutImg(int storage, D3DFORMAT format, const unsigned char* source,
                           unsigned char* destination, int sourcePitch, int destinationPitch,
                           int width, int height) {
    if (storage == 11) {
        const int bytes = std::min(width, destinationPitch);
        for (int y = 0; y < height; ++y)
            std::memcpy(destination + static_cast<std::int64_t>(y) * destinationPitch,
                        source + static_cast<std::int64_t>(y) * sourcePitch, bytes);
        return;
    }
    std::uint32_t table[256];
    // The 256 colours are converted once per call, which leaves one look-up per texel.
    for (int i = 0; i < 256; ++i) {
        Make888(&table[i], ZK.Palette[i].red, ZK.Palette[i].green, ZK.Palette[i].blue);
        // Every index whose colour is black is transparent.
        if (ZK.Palette[i].red + ZK.Palette[i].green + ZK.Palette[i].blue == 0)
            table[i] &= 0x00FFFFFFu;
    }
    std::vector<std::uint32_t> expanded(static_cast<std::size_t>(width) * height);
    auto index = [&](int x, int y) {
        return source[static_cast<std::int64_t>(y) * sourcePitch + x];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            expanded[static_cast<std::size_t>(y) * width + x] = table[index(x, y)];
    // Mode 1: transparent texels next to opaque ones take their colour, so that
    // filtering does not darken the edges.
    if (ZK.TextureFormat == 1 && height > 2) {
        // The outermost rows and columns are not visited, so all eight neighbours lie inside the
        // image. Border texels can still receive a colour, but do not give one.
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x) {
                // Transparency is judged here by index 0, not by the alpha in the table. The test
                // reads the source indexes, which do not change, so a colour just spread is not
                // spread further.
                if (index(x, y) == 0)
                    continue;
                const std::uint32_t rgb =
                    expanded[static_cast<std::size_t>(y) * width + x] & 0x00FFFFFFu;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx || dy) && index(x + dx, y + dy) == 0) {
                            std::uint32_t& n =
                                expanded[static_cast<std::size_t>(y + dy) * width + x + dx];
                            // Only the colour is replaced; the top byte keeps the texel's alpha.
                            // If several opaque texels touch the same one, the last visited sets
                            // the colour.
                            n = (n & 0xFF000000u) | rgb;
                        }
                    }
            }
    }
    D3D_PutImg32(storage, format, reinterpret_cast<const unsigned char*>(expanded.data()),
                 destination, width * 4, destinationPitch, width, height);
}

// Packs texels of four bytes (red, green, blue, alpha) into the chosen format. D3D_PutImg ends
// here too, after expanding its indexes.
void ZKTexture::D3D_PutImg32(int storage, D3DFORMAT format, const unsigned char* source,
                             unsigned char* destination, int sourcePitch, int destinationPitch,
                             int width, int height) {
    if (storage == 11)
        return;
    // One trial call finds out whether the format has a row, so the result of the calls in the
    // loop need not be tested.
    std::uint32_t probe = 0;
    const int bytes = WrittenBytes(storage, format);
    if (bytes <= 0 || !PackTexel(format, 0, 0, 0, 0, &probe))
        return; // no row: the conversion is not used for this format
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = source + static_cast<std::int64_t>(y) * sourcePitch;
        unsigned char* out = destination + static_cast<std::int64_t>(y) * destinationPitch;
        // The source moves by 4 bytes and the destination by the size actually written. Both start
        // anew from their pitch on each row, which skips any padding.
        for (int x = 0; x < width; ++x, in += 4, out += bytes) {
            std::uint32_t texel = 0;
            PackTexel(format, in[0], in[1], in[2], in[3], &texel);
            StoreTexel(out, texel, bytes);
        }
    }
}

void ZKTexture::D3D_PutImgFloat(const unsigned char* source, unsigned char* destination,
                                int sourcePitch, int destinationPitch, int width, int height) {
    // The halves are copied bit for bit, since the source has the texture's own layout. Only the
    // texels are copied, not the pitch, as the two pitches may differ.
    const std::size_t bytes = static_cast<std::size_t>(width) * 8;
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + static_cast<std::int64_t>(y) * destinationPitch,
                    source + static_cast<std::int64_t>(y) * sourcePitch, bytes);
}

// ---- Fitting and resampling -------------------------------------------------------------

unsigned char* ZKTexture::RescaleTexture32(unsigned char* pixels, int* width, int* height) {
    // Takes over the buffer: it is either returned as it is or freed and replaced, so the caller
    // must go on with the returned pointer only. If resizing fails, the old buffer and the old
    // sizes stay together.
    int newWidth = *width, newHeight = *height;
    FitTextureSize(&newWidth, &newHeight, 0);
    if (newWidth == *width && newHeight == *height)
        return pixels;
    unsigned char* resized = Resize32(pixels, *width, *height, newWidth, newHeight);
    if (!resized)
        return pixels;
    ZK.free(pixels);
    *width = newWidth;
    *height = newHeight;
    return resized;
}

// Same ownership rule as RescaleTexture32: after the call only the returned pointer counts, and
// the sizes change only together with the buffer.
std::uint16_t* ZKTexture::RescaleTextureFloat(std::uint16_t* pixels, int* width, int* height) {
    int newWidth = *width, newHeight = *height;
    FitTextureSize(&newWidth, &newHeight, 0);
    if (newWidth == *width && newHeight == *height)
        return pixels;
    std::uint16_t* resized = ResizeFloat(pixels, *width, *height, newWidth, newHeight);
    if (!resized)
        return pixels;
    ZK.free(pixels);
    *width = newWidth;
    *height = newHeight;
    return resized;
}

// Same stepping as ZKSurface::ResizeHorizontalLine, but the column is also held to the last one of
// the source row, so the step need not guarantee that.
void ZKTexture::ResizeHorizontalLine32(const std::uint32_t* source, std::uint32_t* destination,
                                       int step, int fraction, int fractionStep, int count,
                                       int sourceWidth) {
    int x = 0;
    for (int i = 0; i < count; ++i) {
        destination[i] = source[std::min(x, sourceWidth - 1)];
        x += step;
        fraction += fractionStep;
        if (fraction >= 65536) {
            ++x;
            fraction -= 65536;
        }
    }
}

// Moves a texel of four halves as one 64-bit unit. Nothing is computed with it, so the bits arrive
// unchanged.
void ZKTexture::ResizeHorizontalLineFloat(const std::uint64_t* source, std::uint64_t* destination,
                                          int step, int fraction, int fractionStep, int count,
                                          int sourceWidth) {
    int x = 0;
    for (int i = 0; i < count; ++i) {
        destination[i] = source[std::min(x, sourceWidth - 1)];
        x += step;
        fraction += fractionStep;
        if (fraction >= 65536) {
            ++x;
            fraction -= 65536;
        }
    }
}

namespace {

// Nearest-neighbour resampling with 16.16 steps; the vertical fraction drops by
// 65535 at each carry, as the engine has always stepped its rows.
template <class Texel, class Line>
Texel* ResizeBuffer(const Texel* pixels, int width, int height, int newWidth, int newHeight,
                    std::int64_t stepX, std::int64_t stepY, Line line) {
    // Shared by Resize32 and ResizeFloat, which differ in texel type, line function and the way
    // the step is computed. The result comes from ZK.malloc and is owned by the caller; the input
    // is left alone.
    if (!pixels) {
        ZK.LogMessage(3, "Attempt to resize NULL Surface");
        return nullptr;
    }
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0)
        return nullptr;
    auto* made = static_cast<Texel*>(
        ZK.malloc(static_cast<std::size_t>(newWidth) * newHeight * sizeof(Texel)));
    if (!made)
        return nullptr;
    const int integerX = static_cast<int>(stepX >> 16),
              fractionX = static_cast<int>(stepX & 0xFFFF);
    const int integerY = static_cast<int>(stepY >> 16),
              fractionY = static_cast<int>(stepY & 0xFFFF);
    int row = 0, fraction = 0;
    for (int y = 0; y < newHeight; ++y) {
        // The row needs its limit because each carry below leaves 1/65536 too much in the
        // fraction, so over many rows the position can run slightly ahead of the exact one.
        line(pixels + static_cast<std::int64_t>(std::min(row, height - 1)) * width,
             made + static_cast<std::int64_t>(y) * newWidth, integerX, 0, fractionX, newWidth,
             width);
        row += integerY;
        fraction += fractionY;
        if (fraction >= 65536) {
            ++row;
            fraction -= 65535;
        }
    }
    return made;
}

} // namespace

unsigned char* ZKTexture::Resize32(const unsigned char* pixels, int width, int height, int newWidth,
                                   int newHeight) {
    // The step joins the first and last texels of both images. From 4 to 7 columns it is 196608 /
    // 6 = 32768, so the columns read are 0, 0, 1, 1, 2, 2, 3. A target side of 1 would divide by
    // zero and gets step 0, reading the first texel.
    auto step = [](int from, int to) -> std::int64_t {
        return to > 1 ? ((static_cast<std::int64_t>(from) << 16) - 65536) / (to - 1) : 0;
    };
    return reinterpret_cast<unsigned char*>(ResizeBuffer(
        reinterpret_cast<const std::uint32_t*>(pixels), width, height, newWidth, newHeight,
        step(width, newWidth), step(height, newHeight), &ResizeHorizontalLine32));
}

std::uint16_t* ZKTexture::ResizeFloat(const std::uint16_t* pixels, int width, int height,
                                      int newWidth, int newHeight) {
    // The step here is the plain ratio of the sizes, unlike in Resize32: from 4 to 8 columns it is
    // 32768, and every source column is read twice.
    auto step = [](int from, int to) -> std::int64_t {
        return (static_cast<std::int64_t>(from) << 16) / to;
    };
    // Has to be tested here although ResizeBuffer tests it again, because the steps divide by the
    // new sizes before that call is made.
    if (newWidth <= 0 || newHeight <= 0)
        return nullptr;
    return reinterpret_cast<std::uint16_t*>(ResizeBuffer(
        reinterpret_cast<const std::uint64_t*>(pixels), width, height, newWidth, newHeight,
        step(width, newWidth), step(height, newHeight), &ResizeHorizontalLineFloat));
}

// ---- Binding ---------------------------------------------------------------------------

void ZKEngine::SelectTexture(long stage, ZKTexture* texture) {
    // Binds a texture to a stage, or clears the stage when the texture is null or has no device
    // object. Stages outside the range are ignored.
    if (stage < 0 || stage >= NumStages)
        return;
    IDirect3DBaseTexture9* base = texture ? texture->BaseTexture() : nullptr;
    if (base) {
        // BoundTextures remembers what the stage holds, so binding the same texture again costs no
        // device call. Code that sets a stage directly on the device must update this array, or a
        // needed call would be skipped here.
        if (BoundTextures[stage] != base) {
            if (Device)
                Device->SetTexture(static_cast<DWORD>(stage), base);
            BoundTextures[stage] = base;
        }
        // Stamped even if the texture was already bound, so one that stays bound for many frames
        // still counts as used.
        texture->LastFrameUsed = FrameNumber;
    } else if (BoundTextures[stage]) {
        if (Device)
            Device->SetTexture(static_cast<DWORD>(stage), nullptr);
        BoundTextures[stage] = nullptr;
    }
}

void ZKEngine::SelectTextureStages(ZKMaterial* material) {
    // Without a material the stages keep what they had; they are not cleared.
    if (!material)
        return;
    // Empty slots are passed on as well. That clears a stage the previous material used and this
    // one does not.
    for (int stage = 0; stage < NumStages; ++stage)
        SelectTexture(stage, material->StageTextures[stage]);
}

} // namespace Zelkor
