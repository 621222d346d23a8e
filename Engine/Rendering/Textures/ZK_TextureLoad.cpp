// Texture loading: a texture by file name (reused when one of that name is
// loaded), its reader chosen by extension, and the four creation operations that
// turn a reader's result (or the caller's own pixels) into a texture resource.
#include <algorithm>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

constexpr std::size_t FileNameLimit = 259; // the resource's file-name field less its terminator

enum ImageType {
    ImageNone = 0,
    ImagePCX = 1,
    ImageBLK = 3,
    ImagePAK = 4,
    ImageLBM = 5,
    ImageBMP = 6,
    Image3DF = 7,
    ImageJPG = 8,
    ImageTGA = 9,
    ImageDDS = 10,
    ImagePNG = 11,
    ImageEXR = 12,
    ImageHDR = 13,
};

// What a failed read falls back to when missing textures are fatal.
enum class Fallback { Surface, Pixels, None };

// Names longer than 259 characters are cut without notice, so a caller that can't accept a
// shortened path has to check the length first. The terminator goes right after the copied part; a
// 300-character name keeps its first 259 and gets its zero at index 259.
void StoreFileName(ZKEngineResource* resource, const std::string& name) {
    const std::size_t length = std::min(name.size(), FileNameLimit);
    std::memcpy(resource->FileName, name.data(), length);
    resource->FileName[length] = 0;
}

// Each rfind with position 0 can only match at the start, so it acts as a prefix test. "C:\a.dds"
// passes by its colon at index 1, while a bare "C:" is too short and counts as relative.
bool IsAbsolute(const std::string& name) {
    // Drive letters and network names as written in the data, and POSIX paths.
    return (name.size() > 2 && name[1] == ':') || name.rfind("\\\\", 0) == 0 ||
           name.rfind('/', 0) == 0;
}

} // namespace

// The type comes from the extension alone; the file isn't opened. A null name, a nonzero result
// from SplitPath and an extension outside the table all give ImageNone.
int ZKEngine::GetImageType(const char* name) {
    if (!name)
        return ImageNone;
    char extension[260] = {};
    if (String.SplitPath(name, nullptr, 0, nullptr, 0, nullptr, 0, extension, sizeof extension))
        return ImageNone;
    // The table is in upper case and strcmp is case-sensitive, so "wall.png" matches ".PNG" only
    // after this step. New entries need upper case and the leading dot.
    String.ToUpper(extension, sizeof extension);
    static const struct {
        const char* extension;
        int type;
    } Types[] = {{".PCX", ImagePCX}, {".BLK", ImageBLK}, {".PAK", ImagePAK}, {".LBM", ImageLBM},
                 {".IFF", ImageLBM}, {".BMP", ImageBMP}, {".3DF", Image3DF}, {".JPG", ImageJPG},
                 {".TGA", ImageTGA}, {".DDS", ImageDDS}, {".PNG", ImagePNG}, {".EXR", ImageEXR},
                 {".HDR", ImageHDR}};
    for (const auto& entry : Types)
        if (std::strcmp(extension, entry.extension) == 0)
            return entry.type;
    return ImageNone;
}

// Looks for a loaded resource first, then picks a reader by extension and hands its result to the
// matching AddTexture operation. The flag read separates a file that could not be read, which may
// take a fallback, from one that was read but failed to convert, which gives null.
ZKTexture* ZKEngine::LoadTexture(const char* name, int useFolder) {
    if (!name)
        return nullptr;
    // The lookup uses the name as the caller gave it, without the folder, and the AddTexture
    // operations below create the resource under that same name. A hit adds a reference for this
    // caller.
    if (auto* found = static_cast<ZKTexture*>(FindResource(name, ZK_RESOURCE_TEXTURE))) {
        found->AddRef();
        return found;
    }
    const bool folderUsed = useFolder && TextureFolder && *TextureFolder;
    // The two parts are joined with no separator, so TextureFolder has to end in one: "textures\"
    // and "a.png" give "textures\a.png".
    const std::string fullName = folderUsed ? std::string(TextureFolder) + name : name;
    if (Settings.LogEnabled >= 1)
        LogMessage(1, "Loading %s", fullName.c_str());

    const char* file = fullName.c_str();
    ZKTexture* texture = nullptr;
    bool read = false;
    Fallback fallback = Fallback::Surface;
    auto fromSurface = [&](ZKSurface* surface, const color* palette) {
        if (!surface)
            return;
        read = true;
        // AddTexture converts with the engine's Palette, not with the one passed here. The file's
        // own colours therefore take effect only if this copy runs, and it must run before
        // AddTexture.
        if (Settings.KeepPalette & 0xFF)
            std::memcpy(Palette, palette, sizeof Palette);
        texture = AddTexture(name, surface);
    };
    auto fromPixels = [&](unsigned char* pixels, int width, int height) {
        // Set before the null check, so that a failed read also ends in the fallback that suits
        // 32-bit pixels.
        fallback = Fallback::Pixels;
        if (!pixels)
            return;
        read = true;
        texture = AddTexture32(name, pixels, width, height);
    };
    auto fromHalves = [&](std::uint16_t* pixels, int width, int height) {
        fallback = Fallback::None;
        if (!pixels)
            return;
        read = true;
        texture = AddTextureFloat(name, pixels, width, height);
    };
    int width = 0, height = 0;
    color palette[256] = {};
    switch (GetImageType(file)) {
    case ImagePCX:
        fromSurface(Image.LoadPCX(file, palette), palette);
        break;
    case ImageBMP:
        // Any depth of 8 or less takes the palettised reader; 16, 24 and 32 bits go to the 32-bit
        // one.
        if (Image.GetBMPBitDepth(file) > 8) {
            // The read is a statement of its own because width and height are passed on by value.
            // Within one call, the compiler could copy them before the reader had filled them in.
            unsigned char* pixels = Image.LoadBMP32bit(file, &width, &height);
            fromPixels(pixels, width, height);
        } else {
            fromSurface(Image.LoadBMP(file, palette), palette);
        }
        break;
    case ImageJPG:
    case ImageTGA:
    case ImagePNG: {
        const int type = GetImageType(file);
        unsigned char* pixels = type == ImageJPG   ? Image.LoadJPG(file, &width, &height)
                                : type == ImageTGA ? Image.LoadTGA(file, &width, &height)
                                                   : Image.LoadPNG(file, &width, &height);
        fromPixels(pixels, width, height);
        break;
    }
    case ImageDDS: {
        // A DDS file arrives as a finished Direct3D texture, so there is no empty surface or pixel
        // version to fall back to, and a failed read ends in null.
        fallback = Fallback::None;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        IDirect3DTexture9* loaded = Image.LoadDDSTexture(file, &width, &height, &format);
        if (!loaded)
            break;
        read = true;
        texture = AddTextureDDS(name, loaded, width, height, format);
        // The absolute file name, so that a default-pool texture can be read
        // again after a device reset.
        if (folderUsed) {
            StoreFileName(texture, fullName);
        } else if (IsAbsolute(fullName)) {
            // Checked before storing because StoreFileName would cut the path, and a cut path
            // could not be used to read the file again.
            if (fullName.size() > FileNameLimit)
                FatalError(file, "texture path to long");
            StoreFileName(texture, fullName);
        } else {
            char folder[1024] = {};
            // A relative name is tied to the current directory at load time, so a later change of
            // directory doesn't affect the stored path: "D:\Game" and "a.dds" become
            // "D:\Game\a.dds". If the directory can't be had, the relative name is stored.
            if (FileSystem.GetCurrentWorkingDir(folder, sizeof folder) && folder[0])
                StoreFileName(texture, std::string(folder) + "\\" + fullName);
            else
                StoreFileName(texture, fullName);
        }
        break;
    }
    case ImageEXR:
    case ImageHDR: {
        // Read first: the sizes are only known afterwards.
        std::uint16_t* halves = GetImageType(file) == ImageEXR
                                    ? Image.LoadEXR(file, &width, &height)
                                    : Image.LoadHDR(file, &width, &height);
        fromHalves(halves, width, height);
        break;
    }
    // BLK, PAK, LBM, IFF and 3DF names are recognised by GetImageType but also end here. With read
    // still false, they are handled like a missing file with the Surface fallback.
    default: // no reader for this kind
        break;
    }

    if (read) {
        // A conversion that failed has already been reported; the half-made
        // resource does not stay in the list.
        if (texture && !texture->BaseTexture()) {
            DeleteResource(texture);
            texture = nullptr;
        }
        return texture;
    }
    if (!Settings.FatalMissingTexture)
        return nullptr;
    FatalError("Cannot open texture", file);
    // Reached only if FatalError returns. The caller then gets a texture resource with no Direct3D
    // texture behind it, which skips the BaseTexture check above.
    switch (fallback) {
    case Fallback::Surface:
        return AddTexture(name, nullptr);
    case Fallback::Pixels:
        return AddTexture32(name, nullptr, 0, 0);
    case Fallback::None:
        break;
    }
    return nullptr;
}

// Takes over the surface, which is released and deleted here, so the caller must not use it
// afterwards. A null surface gives a resource with only Format set. A failed conversion isn't
// signalled by the return value; LoadTexture detects it through BaseTexture.
ZKTexture* ZKEngine::AddTexture(const char* name, ZKSurface* surface) {
    auto* texture = static_cast<ZKTexture*>(CreateResource(name, ZK_RESOURCE_TEXTURE));
    texture->Format = static_cast<std::uint8_t>(TextureFormat & 0xFF);
    if (!surface)
        return texture;
    // Must come before the sizes are read, since Width and Height are to describe the surface as
    // it is converted.
    surface->Rescale();
    texture->Width = static_cast<std::int32_t>(surface->GetWidth());
    texture->Height = static_cast<std::int32_t>(surface->GetHeight());
    texture->UScale = texture->VScale = 1.0f / 256.0f;
    texture->ConvertTexture(surface, Palette);
    surface->Release();
    DeleteSurface(surface);
    return texture;
}

ZKTexture* ZKEngine::AddTexture32(const char* name, unsigned char* pixels, int width, int height) {
    auto* texture = static_cast<ZKTexture*>(CreateResource(name, ZK_RESOURCE_TEXTURE));
    texture->Format = static_cast<std::uint8_t>(TextureFormat & 0xFF);
    if (!pixels)
        return texture;
    // Rescaling may free the buffer and return another, so the old pointer is dead after this
    // call. The sizes change with it, and the conversion needs the updated ones.
    pixels = texture->RescaleTexture32(pixels, &width, &height);
    texture->Width = width;
    texture->Height = height;
    texture->UScale = texture->VScale = 1.0f / 255.0f;
    texture->ConvertTexture32(pixels, width, height);
    // The buffer belongs to this function and is freed with free, so callers must pass memory that
    // came from malloc.
    free(pixels);
    return texture;
}

ZKTexture* ZKEngine::AddTextureFloat(const char* name, std::uint16_t* pixels, int width,
                                     int height) {
    auto* texture = static_cast<ZKTexture*>(CreateResource(name, ZK_RESOURCE_TEXTURE));
    texture->Format = static_cast<std::uint8_t>(TextureFormat & 0xFF);
    if (!pixels)
        return texture;
    pixels = texture->RescaleTextureFloat(pixels, &width, &height);
    texture->Width = width;
    texture->Height = height;
    texture->UScale = texture->VScale = 1.0f / 256.0f;
    texture->ConvertTextureFloat(pixels, width, height);
    free(pixels);
    return texture;
}

// Stores the finished texture with no rescaling or conversion. No reference is added, so the
// caller's own reference passes to the resource.
ZKTexture* ZKEngine::AddTextureDDS(const char* name, IDirect3DTexture9* d3dTexture, int width,
                                   int height, D3DFORMAT format) {
    auto* texture = static_cast<ZKTexture*>(CreateResource(name, ZK_RESOURCE_TEXTURE));
    texture->UScale = texture->VScale = 1.0f / 256.0f;
    texture->Width = width;
    texture->Height = height;
    // Here Format holds the low byte of a Direct3D format, whereas the other three operations
    // store the engine's texture format mode.
    texture->Format = static_cast<std::uint8_t>(format & 0xFF);
    texture->D3DTexture = d3dTexture;
    texture->LOD = Settings.TextureLOD;
    // Direct3D 9 does not keep default-pool textures across a device reset, so this one is marked
    // to be read again from its file. In other pools RenderType stays Managed.
    if (Settings.TextureMemoryPool == D3DPOOL_DEFAULT)
        texture->RenderType = ZKTexture::ReloadedFile;
    return texture;
}

} // namespace Zelkor
