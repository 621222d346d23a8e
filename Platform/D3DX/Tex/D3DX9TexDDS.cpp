// DDS files held in memory: the 128-byte header (magic, 124-byte header with its
// pixel format and caps) read field by field and checked against the bytes really
// there, and 2D textures built from its level chain through the device's
// CreateTexture and LockRect (UpdateTexture for the default pool).
#include "D3DX/Tex/D3DX9Tex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Direct3D/D3D9Core.h"

namespace {

using Platform::D3D9::FullChainLevels;
using Platform::D3D9::RowCount;
using Platform::D3D9::RowPitch;

// File layout, offsets from the start of the file, little-endian 32-bit fields:
//   0 "DDS ", 4 header size (124), 8 flags, 12 height, 16 width,
//   20 pitch or linear size, 24 depth, 28 mip-map count, 32..75 reserved,
//   76 pixel format: 76 size (32), 80 flags, 84 FourCC, 88 RGB bit count,
//      92 red mask, 96 green mask, 100 blue mask, 104 alpha mask;
//   108 caps, 112 caps2, 116 caps3, 120 caps4, 124 reserved; pixel data from 128,
//   each face's levels from the largest down, rows packed without padding.
constexpr std::size_t HeaderBytes = 128;
constexpr std::uint32_t FlagMipMapCount = 0x20000;
constexpr std::uint32_t FlagDepth = 0x800000;
constexpr std::uint32_t PixelAlphaPixels = 0x1;
constexpr std::uint32_t PixelAlpha = 0x2;
constexpr std::uint32_t PixelFourCC = 0x4;
constexpr std::uint32_t PixelRGB = 0x40;
constexpr std::uint32_t PixelLuminance = 0x20000;
constexpr std::uint32_t Caps2CubeMap = 0x200;
constexpr std::uint32_t Caps2AllFaces = 0xFC00;
constexpr std::uint32_t Caps2Volume = 0x200000;
// Larger than any texture a device takes; keeps every size sum within 64 bits
// and every row pitch within 32.
constexpr std::uint32_t MaxSide = 32768;

std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct MaskFormat {
    std::uint32_t kind, bits, red, green, blue, alpha;
    D3DFORMAT format;
};

constexpr MaskFormat MaskFormats[] = {
    {PixelRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {PixelRGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {PixelRGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
    {PixelRGB, 32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
    {PixelRGB, 16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {PixelRGB, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {PixelRGB, 16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {PixelRGB, 16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
    {PixelRGB, 16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4},
    {PixelLuminance, 8, 0xFF, 0, 0, 0, D3DFMT_L8},
    {PixelLuminance, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
    {PixelLuminance, 16, 0xFFFF, 0, 0, 0, D3DFMT_L16},
    {PixelAlpha, 8, 0, 0, 0, 0xFF, D3DFMT_A8},
};

// The Direct3D format of the 32-byte pixel format at p; UNKNOWN when none fits.
D3DFORMAT PixelFormat(const std::uint8_t* p) {
    const std::uint32_t flags = Get32(p + 4);
    if (flags & PixelFourCC) {
        const std::uint32_t fourCC = Get32(p + 8);
        switch (fourCC) {
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
        // Float and 16-bit-channel formats are stored as their format number.
        case D3DFMT_A16B16G16R16:
        case D3DFMT_R16F:
        case D3DFMT_G16R16F:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_G32R32F:
        case D3DFMT_A32B32G32R32F:
            return static_cast<D3DFORMAT>(fourCC);
        default:
            return D3DFMT_UNKNOWN;
        }
    }
    const std::uint32_t bits = Get32(p + 12), red = Get32(p + 16), green = Get32(p + 20),
                        blue = Get32(p + 24);
    const std::uint32_t alpha = (flags & (PixelAlphaPixels | PixelAlpha)) ? Get32(p + 28) : 0;
    for (const MaskFormat& m : MaskFormats)
        if ((flags & m.kind) && m.bits == bits && m.red == red && m.green == green &&
            m.blue == blue && m.alpha == alpha)
            return m.format;
    return D3DFMT_UNKNOWN;
}

UINT LevelSide(UINT side, UINT level) {
    return std::max(1u, side >> level);
}

std::uint64_t LevelBytes(D3DFORMAT format, UINT width, UINT height) {
    return static_cast<std::uint64_t>(RowPitch(format, width)) * RowCount(format, height);
}

struct DDSFile {
    D3DXIMAGE_INFO Info;
    const std::uint8_t* Pixels; // the first face's first level
};

HRESULT ParseDDS(const void* data, UINT size, DDSFile& file) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size < HeaderBytes || std::memcmp(bytes, "DDS ", 4) != 0 ||
        Get32(bytes + 4) != 124 || Get32(bytes + 76) != 32)
        return D3DXERR_INVALIDDATA;
    const std::uint32_t flags = Get32(bytes + 8), caps2 = Get32(bytes + 112);
    D3DXIMAGE_INFO& info = file.Info;
    info = {};
    info.Height = Get32(bytes + 12);
    info.Width = Get32(bytes + 16);
    info.Format = PixelFormat(bytes + 76);
    info.ImageFileFormat = D3DXIFF_DDS;
    info.ResourceType = D3DRTYPE_TEXTURE;
    info.Depth = 1;
    UINT faces = 1;
    if (caps2 & Caps2CubeMap) {
        // Cube files that leave faces out are not described here.
        if ((caps2 & Caps2AllFaces) != Caps2AllFaces || info.Width != info.Height)
            return D3DXERR_INVALIDDATA;
        info.ResourceType = D3DRTYPE_CUBETEXTURE;
        faces = 6;
    } else if ((caps2 & Caps2Volume) && (flags & FlagDepth)) {
        info.ResourceType = D3DRTYPE_VOLUMETEXTURE;
        info.Depth = Get32(bytes + 24);
    }
    if (info.Format == D3DFMT_UNKNOWN || info.Width == 0 || info.Height == 0 || info.Depth == 0 ||
        info.Width > MaxSide || info.Height > MaxSide || info.Depth > MaxSide)
        return D3DXERR_INVALIDDATA;
    const std::uint32_t count = Get32(bytes + 28);
    info.MipLevels = (flags & FlagMipMapCount) && count > 0 ? count : 1;
    if (info.MipLevels > FullChainLevels(std::max(info.Width, info.Depth), info.Height))
        return D3DXERR_INVALIDDATA;
    std::uint64_t total = 0;
    for (UINT level = 0; level < info.MipLevels; ++level)
        total +=
            LevelBytes(info.Format, LevelSide(info.Width, level), LevelSide(info.Height, level)) *
            LevelSide(info.Depth, level);
    if (total * faces > size - HeaderBytes)
        return D3DXERR_INVALIDDATA;
    file.Pixels = bytes + HeaderBytes;
    return D3D_OK;
}

// Integer channel layouts of the formats whose missing levels are box-filtered:
// each channel's lowest bit and width in the little-endian pixel word.
struct Channel {
    std::uint8_t shift, bits;
};
struct Layout {
    D3DFORMAT format;
    UINT bytes, count;
    Channel channels[4];
};

constexpr Layout Layouts[] = {
    {D3DFMT_A8R8G8B8, 4, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
    {D3DFMT_X8R8G8B8, 4, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
    {D3DFMT_A8B8G8R8, 4, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
    {D3DFMT_X8B8G8R8, 4, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
    {D3DFMT_R5G6B5, 2, 3, {{0, 5}, {5, 6}, {11, 5}}},
    {D3DFMT_A1R5G5B5, 2, 4, {{0, 5}, {5, 5}, {10, 5}, {15, 1}}},
    {D3DFMT_X1R5G5B5, 2, 4, {{0, 5}, {5, 5}, {10, 5}, {15, 1}}},
    {D3DFMT_A4R4G4B4, 2, 4, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
    {D3DFMT_X4R4G4B4, 2, 4, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
    {D3DFMT_L8, 1, 1, {{0, 8}}},
    {D3DFMT_A8, 1, 1, {{0, 8}}},
    {D3DFMT_A8L8, 2, 2, {{0, 8}, {8, 8}}},
    {D3DFMT_L16, 2, 1, {{0, 16}}},
};

const Layout* FindLayout(D3DFORMAT format) {
    for (const Layout& layout : Layouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// The next level down: each pixel the rounded mean of its 2x2 source block
// (the last row or column repeated where the source is 1 wide or high).
std::vector<std::uint8_t> BoxFilter(const Layout& layout, const std::uint8_t* source,
                                    UINT sourceWidth, UINT sourceHeight, UINT width, UINT height) {
    auto read = [&](UINT x, UINT y) {
        const std::uint8_t* p =
            source + (static_cast<std::size_t>(y) * sourceWidth + x) * layout.bytes;
        std::uint32_t value = 0;
        for (UINT i = 0; i < layout.bytes; ++i)
            value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        return value;
    };
    std::vector<std::uint8_t> result(static_cast<std::size_t>(width) * height * layout.bytes);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            const UINT x0 = std::min(2 * x, sourceWidth - 1),
                       x1 = std::min(2 * x + 1, sourceWidth - 1);
            const UINT y0 = std::min(2 * y, sourceHeight - 1),
                       y1 = std::min(2 * y + 1, sourceHeight - 1);
            const std::uint32_t block[4] = {read(x0, y0), read(x1, y0), read(x0, y1), read(x1, y1)};
            std::uint32_t value = 0;
            for (UINT c = 0; c < layout.count; ++c) {
                const Channel ch = layout.channels[c];
                const std::uint32_t mask = (1u << ch.bits) - 1;
                std::uint32_t sum = 2;
                for (std::uint32_t pixel : block)
                    sum += (pixel >> ch.shift) & mask;
                value |= (sum / 4) << ch.shift;
            }
            std::uint8_t* p =
                result.data() + (static_cast<std::size_t>(y) * width + x) * layout.bytes;
            for (UINT i = 0; i < layout.bytes; ++i)
                p[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    return result;
}

bool TakenFromFile(UINT value) {
    return value == 0 || value == D3DX_DEFAULT || value == D3DX_DEFAULT_NONPOW2 ||
           value == D3DX_FROM_FILE;
}

// Copies the file's levels from `first` on (and filtered ones below them) into
// every level of the texture.
HRESULT FillLevels(IDirect3DTexture9* texture, const DDSFile& file, UINT first, UINT width,
                   UINT height, UINT levels) {
    const D3DFORMAT format = file.Info.Format;
    const std::uint8_t* source = file.Pixels;
    for (UINT level = 0; level < first; ++level)
        source += LevelBytes(format, LevelSide(file.Info.Width, level),
                             LevelSide(file.Info.Height, level));
    const UINT fromFile = file.Info.MipLevels - first;
    std::vector<std::uint8_t> filtered;
    for (UINT level = 0; level < levels; ++level) {
        const UINT w = LevelSide(width, level), h = LevelSide(height, level);
        if (level >= fromFile) {
            // Only formats with a layout get here (the level count was cut otherwise).
            filtered = BoxFilter(*FindLayout(format), source, LevelSide(width, level - 1),
                                 LevelSide(height, level - 1), w, h);
            source = filtered.data();
        }
        const UINT rowBytes = RowPitch(format, w), rows = RowCount(format, h);
        D3DLOCKED_RECT locked{};
        HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        auto* dest = static_cast<std::uint8_t*>(locked.pBits);
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(dest + static_cast<std::size_t>(row) * locked.Pitch,
                        source + static_cast<std::size_t>(row) * rowBytes, rowBytes);
        texture->UnlockRect(level);
        // The next filtered level reads this one; a file level moves on past it.
        if (level + 1 < fromFile)
            source += static_cast<std::size_t>(rowBytes) * rows;
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize,
                                         D3DXIMAGE_INFO* srcInfo) {
    if (!srcData || srcDataSize == 0 || !srcInfo)
        return D3DERR_INVALIDCALL;
    DDSFile file{};
    HRESULT hr = ParseDDS(srcData, srcDataSize, file);
    if (SUCCEEDED(hr))
        *srcInfo = file.Info;
    return hr;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* srcData,
                                            UINT srcDataSize, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** texture) {
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !srcData || srcDataSize == 0)
        return D3DERR_INVALIDCALL;
    DDSFile file{};
    HRESULT hr = ParseDDS(srcData, srcDataSize, file);
    if (FAILED(hr))
        return hr;
    if (srcInfo)
        *srcInfo = file.Info;
    const D3DXIMAGE_INFO& info = file.Info;
    if (info.ResourceType != D3DRTYPE_TEXTURE)
        return D3DERR_NOTAVAILABLE;
    if (format != D3DFMT_UNKNOWN && format != D3DFMT_FROM_FILE && format != info.Format)
        return D3DERR_NOTAVAILABLE; // no format conversion

    // A smaller size starts at the file level of that size.
    const UINT w = TakenFromFile(width) ? info.Width : width;
    const UINT h = TakenFromFile(height) ? info.Height : height;
    UINT first = 0;
    while (first < info.MipLevels &&
           (LevelSide(info.Width, first) != w || LevelSide(info.Height, first) != h))
        ++first;
    if (first == info.MipLevels)
        return D3DERR_NOTAVAILABLE;
    const UINT fromFile = info.MipLevels - first, full = FullChainLevels(w, h);
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                  : mipLevels == D3DX_FROM_FILE               ? fromFile
                                                              : std::min(mipLevels, full);
    if (levels > fromFile && !FindLayout(info.Format))
        levels = fromFile;
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
        levels = 1;

    IDirect3DTexture9* result = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, info.Format, pool, &result, nullptr);
    if (FAILED(hr))
        return hr;
    // Default-pool textures cannot be locked: fill a system-memory copy and send it.
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    IDirect3DTexture9* fill = result;
    if (staged) {
        hr = device->CreateTexture(w, h, levels, 0, info.Format, D3DPOOL_SYSTEMMEM, &fill, nullptr);
        if (FAILED(hr)) {
            result->Release();
            return hr;
        }
    }
    hr = FillLevels(fill, file, first, w, h, levels);
    if (staged) {
        if (SUCCEEDED(hr))
            hr = device->UpdateTexture(fill, result);
        fill->Release();
    }
    if (FAILED(hr)) {
        result->Release();
        return hr;
    }
    *texture = result;
    return D3D_OK;
}
