// DDS files held in memory: the 128-byte header (magic, 124-byte header with its
// pixel format and caps) read field by field and checked against the bytes really
// there, and 2D textures built from its level chain through the device's
// CreateTexture and LockRect (UpdateTexture for the default pool).
#include "D3DX/Tex/D3DX9Tex.h"

#include <algorithm>
#include <cmath>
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
// These two are tested against the flags at offset 8. They tell whether the mip-map count and
// depth fields are to be believed.
constexpr std::uint32_t FlagMipMapCount = 0x20000;
constexpr std::uint32_t FlagDepth = 0x800000;
// The Pixel constants are tested against the flags at offset 80. PixelLuminance has the same value
// as FlagMipMapCount but belongs to this other field, so the two must not be mixed.
constexpr std::uint32_t PixelAlphaPixels = 0x1;
constexpr std::uint32_t PixelAlpha = 0x2;
constexpr std::uint32_t PixelFourCC = 0x4;
constexpr std::uint32_t PixelRGB = 0x40;
constexpr std::uint32_t PixelLuminance = 0x20000;
constexpr std::uint32_t Caps2CubeMap = 0x200;
// Six bits, one for each cube face; ParseDDS wants all of them set.
constexpr std::uint32_t Caps2AllFaces = 0xFC00;
constexpr std::uint32_t Caps2Volume = 0x200000;
// Larger than any texture a device takes; keeps every size sum within 64 bits
// and every row pitch within 32.
constexpr std::uint32_t MaxSide = 32768;

// Reading byte by byte needs no alignment and does not depend on the host's byte order. The top
// byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One uncompressed format as a DDS header describes it: the flag that must be set, the bits per
// pixel and the exact channel masks.
struct MaskFormat {
    std::uint32_t kind, bits, red, green, blue, alpha;
    D3DFORMAT format;
};

// Rows that differ only in the alpha mask keep the A and X variants apart, so an entry without
// alpha must hold 0 there.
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
    // Offsets here count from the pixel format, which starts at 76 in the file: p + 4 is the field
    // at 80.
    const std::uint32_t flags = Get32(p + 4);
    // A FourCC decides alone; the bit count and masks are not looked at then.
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
    // The mask counts only when a flag announces alpha. A leftover alpha mask without the flag is
    // read as 0, so the file still matches an X format.
    const std::uint32_t alpha = (flags & (PixelAlphaPixels | PixelAlpha)) ? Get32(p + 28) : 0;
    for (const MaskFormat& m : MaskFormats)
        if ((flags & m.kind) && m.bits == bits && m.red == red && m.green == green &&
            m.blue == blue && m.alpha == alpha)
            return m.format;
    return D3DFMT_UNKNOWN;
}

// Each side stops at 1 on its own: a 64 x 4 texture has 4 x 1 at level 4. The level must stay
// below 32 for the shift to be defined, which the chain-length check in ParseDDS ensures for file
// levels.
UINT LevelSide(UINT side, UINT level) {
    return std::max(1u, side >> level);
}

// Size of a level as stored in the file, rows packed. One factor is widened before multiplying so
// that the product is made in 64 bits.
std::uint64_t LevelBytes(D3DFORMAT format, UINT width, UINT height) {
    return static_cast<std::uint64_t>(RowPitch(format, width)) * RowCount(format, height);
}

// A parsed view of the caller's buffer. Pixels points into that buffer and owns nothing, so it
// must not outlive the data given to ParseDDS.
struct DDSFile {
    D3DXIMAGE_INFO Info;
    const std::uint8_t* Pixels; // the first face's first level
};

// Fills file.Info field by field while checking, so after a failure it may hold half-read values.
// The callers use it only on success.
HRESULT ParseDDS(const void* data, UINT size, DDSFile& file) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The size test stands before the reads: evaluation stops at the first true condition, so no
    // header field is touched in a shorter buffer.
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
        // A volume needs both the caps bit and the depth flag. With just one of them the file is
        // taken as a 2D texture of depth 1.
        info.ResourceType = D3DRTYPE_VOLUMETEXTURE;
        info.Depth = Get32(bytes + 24);
    }
    // Has to come before the size sum below, which relies on the limit for its arithmetic to stay
    // within range.
    if (info.Format == D3DFMT_UNKNOWN || info.Width == 0 || info.Height == 0 || info.Depth == 0 ||
        info.Width > MaxSide || info.Height > MaxSide || info.Depth > MaxSide)
        return D3DXERR_INVALIDDATA;
    const std::uint32_t count = Get32(bytes + 28);
    // A count without its flag, or a count of 0, means the top level alone.
    info.MipLevels = (flags & FlagMipMapCount) && count > 0 ? count : 1;
    // Folding depth into the width lets the two-sided chain length serve volumes too. The check
    // also bounds the loop below: a side of 32768 allows 16 levels, whatever count the header
    // claims.
    if (info.MipLevels > FullChainLevels(std::max(info.Width, info.Depth), info.Height))
        return D3DXERR_INVALIDDATA;
    // Adds up one face. Depth shrinks with the level like the other sides, and for 2D and cube
    // files it stays 1. A 4 x 4 A8R8G8B8 chain of 3 levels gives 64 + 16 + 4 = 84 bytes.
    std::uint64_t total = 0;
    for (UINT level = 0; level < info.MipLevels; ++level)
        total +=
            LevelBytes(info.Format, LevelSide(info.Width, level), LevelSide(info.Height, level)) *
            LevelSide(info.Depth, level);
    // The subtraction cannot wrap because the size was checked to be at least the header. Bytes
    // left over after the last level are accepted. From here on the copy loops may walk the levels
    // without testing the buffer's end.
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
// A pixel is `bytes` long and its first `count` channels are in use; the remaining entries of the
// array are zero and are not read.
struct Layout {
    D3DFORMAT format;
    UINT bytes, count;
    Channel channels[4];
};

// The mean is taken per bit field, so the order of red and blue does not matter and ARGB and ABGR
// rows look the same. The unused bits of most X formats are listed as a fourth channel and
// averaged along.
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

// Null means the format has no integer layout: GenerateLevels then goes through the float image
// instead.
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
    // The source is a packed level without padding between rows, so a pixel's place follows from
    // the width alone. Data from a lock must have its pitch removed first.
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
            // Clamping repeats the single column of a source 1 wide: x0 and x1 are both 0. For an
            // odd width such as 5 the target is 2 wide and reads columns 0 to 3; column 4 does not
            // contribute.
            const UINT x0 = std::min(2 * x, sourceWidth - 1),
                       x1 = std::min(2 * x + 1, sourceWidth - 1);
            const UINT y0 = std::min(2 * y, sourceHeight - 1),
                       y1 = std::min(2 * y + 1, sourceHeight - 1);
            const std::uint32_t block[4] = {read(x0, y0), read(x1, y0), read(x0, y1), read(x1, y1)};
            std::uint32_t value = 0;
            for (UINT c = 0; c < layout.count; ++c) {
                const Channel ch = layout.channels[c];
                const std::uint32_t mask = (1u << ch.bits) - 1;
                // Starting at 2 rounds the division by 4 to nearest: 10, 11, 11, 11 add up to 43,
                // and (43 + 2) / 4 gives 11.
                std::uint32_t sum = 2;
                for (std::uint32_t pixel : block)
                    sum += (pixel >> ch.shift) & mask;
                // The rounded mean cannot exceed the channel's mask, since (4 * mask + 2) / 4 is
                // mask again, so nothing spills into the neighbouring channel.
                value |= (sum / 4) << ch.shift;
            }
            std::uint8_t* p =
                result.data() + (static_cast<std::size_t>(y) * width + x) * layout.bytes;
            for (UINT i = 0; i < layout.bytes; ++i)
                p[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    return result;
}

// ---- Block-compressed and float levels -------------------------------------------------------
// These are made through an image of four floats per pixel: decoded, box-filtered
// like the integer layouts, and encoded again.

struct Image {
    // The vector must hold width * height * 4 floats; At trusts this and checks no bounds.
    UINT width = 0, height = 0;
    std::vector<float> texels; // four per pixel, row-major
    float* At(UINT x, UINT y) { return &texels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const float* At(UINT x, UINT y) const {
        return &texels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

bool IsBlockFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Float and 16-bit formats: `count` elements per pixel, filtered element by element.
enum class Element { Half, Float, Unsigned16 };
// The number type and how many of it make up a pixel. Channels beyond `count` have no place in the
// file and stay 0 in the image.
struct ElementLayout {
    D3DFORMAT format;
    Element element;
    UINT count;
};
constexpr ElementLayout ElementLayouts[] = {
    {D3DFMT_R16F, Element::Half, 1},
    {D3DFMT_G16R16F, Element::Half, 2},
    {D3DFMT_A16B16G16R16F, Element::Half, 4},
    {D3DFMT_R32F, Element::Float, 1},
    {D3DFMT_G32R32F, Element::Float, 2},
    {D3DFMT_A32B32G32R32F, Element::Float, 4},
    {D3DFMT_A16B16G16R16, Element::Unsigned16, 4},
};

// Decode and Encode dereference the result without a test, so a non-block format must be in this
// table before it reaches them. CanGenerate is the gate for that.
const ElementLayout* FindElementLayout(D3DFORMAT format) {
    for (const ElementLayout& layout : ElementLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

using Platform::D3D9::HalfToFloat;

// Works on the bits of the float: sign, exponent and mantissa are taken apart and put together
// with 5 exponent and 10 mantissa bits.
std::uint16_t FloatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu, mantissa = bits & 0x7FFFFFu;
    // Any NaN becomes a quiet NaN with its sign kept; the rest of its mantissa is lost.
    if (exponent == 0xFF) // infinity or not a number
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Moves the exponent from the float bias 127 to the half bias 15: 1.0 has 127, so e is 15 and
    // the result is 0x3C00.
    const int e = static_cast<int>(exponent) - 127 + 15;
    // Too large for a half, so it becomes infinity of the same sign.
    if (e >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (e <= 0) { // subnormal or zero, rounded to nearest
        // Below half of the smallest subnormal, 2^-24, the value rounds to a signed zero.
        if (e < -10)
            return sign;
        // The implicit leading 1 is made explicit and shifted down to subnormal place. For 2^-24,
        // e is -9 and the shift 23: (0x800000 + 0x400000) >> 23 gives 1, the smallest half.
        const std::uint32_t full = mantissa | 0x800000u, shift = static_cast<std::uint32_t>(14 - e);
        return static_cast<std::uint16_t>(sign | ((full + (1u << (shift - 1))) >> shift));
    }
    // Rounded to nearest; a carry into the exponent is the right result.
    const std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    // Bit 12 is the highest bit cut off, so adding it rounds, with ties going up in magnitude. For
    // 65520 the half is 0x7BFF, and the added 1 carries it to 0x7C00, infinity.
    return static_cast<std::uint16_t>(sign | (half + ((mantissa >> 12) & 1u)));
}

// 5:6:5 colour to 0..255 channels.
void Expand565(std::uint16_t c, float* rgb) {
    // Repeating the top bits in the empty low ones spreads the range fully: red 31 becomes 248 | 7
    // = 255, red 16 becomes 128 | 4 = 132, and 0 stays 0.
    const unsigned r = c >> 11, g = (c >> 5) & 63u, b = c & 31u;
    rgb[0] = static_cast<float>((r << 3) | (r >> 2));
    rgb[1] = static_cast<float>((g << 2) | (g >> 4));
    rgb[2] = static_cast<float>((b << 3) | (b >> 2));
}

// Reverses Expand565 with rounding: 132 * 31 / 255 is about 16.05, so red 132 goes back to 16.
// Clamping first keeps each channel inside its bit field.
std::uint16_t Pack565(const float* rgb) {
    auto q = [](float v, unsigned top) {
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 255.0f) * top / 255.0f));
    };
    return static_cast<std::uint16_t>(q(rgb[0], 31) << 11 | q(rgb[1], 63) << 5 | q(rgb[2], 31));
}

// The four colours of a colour block (alpha 255, or 0 for DXT1's transparent entry).
void ColourPalette(std::uint16_t c0, std::uint16_t c1, bool threeColourAllowed,
                   float palette[4][4]) {
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    for (int e = 0; e < 4; ++e)
        palette[e][3] = 255.0f;
    for (int ch = 0; ch < 3; ++ch) {
        const float a = palette[0][ch], b = palette[1][ch];
        // The order of the end points selects the mode. With c0 > c1, or in the formats with their
        // own alpha block, entries 2 and 3 lie a third of the way apart: 255 and 0 give 170 and
        // 85. Otherwise entry 2 is the midpoint and entry 3 is black.
        if (c0 > c1 || !threeColourAllowed) {
            palette[2][ch] = (2 * a + b) / 3;
            palette[3][ch] = (a + 2 * b) / 3;
        } else {
            palette[2][ch] = (a + b) / 2;
            palette[3][ch] = 0;
        }
    }
    if (!(c0 > c1) && threeColourAllowed)
        palette[3][3] = 0;
}

// The end points' order selects the mode here too. With a0 > a1 six values are put between them:
// 200 and 60 give 180 for entry 2 and 80 for entry 7. Otherwise four values lie between and
// entries 6 and 7 are fixed at 0 and 255.
void AlphaPalette(unsigned a0, unsigned a1, float palette[8]) {
    palette[0] = static_cast<float>(a0), palette[1] = static_cast<float>(a1);
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = static_cast<float>(((7 - i) * a0 + i * a1) / 7.0f);
    } else {
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = static_cast<float>(((5 - i) * a0 + i * a1) / 5.0f);
        palette[6] = 0, palette[7] = 255;
    }
}

// Block layout: DXT1 is the 8-byte colour block (two 5:6:5 end points, then 2-bit
// indices, pixel 0 in the lowest bits); DXT2/3 put 16 4-bit alphas before it,
// DXT4/5 two alpha end points and 3-bit indices (48 bits).
void DecodeBlock(D3DFORMAT format, const std::uint8_t* p, float out[16][4]) {
    const bool dxt1 = format == D3DFMT_DXT1;
    // In every format but DXT1 the first 8 bytes hold alpha and the colour block follows.
    const std::uint8_t* colour = dxt1 ? p : p + 8;
    float palette[4][4];
    ColourPalette(static_cast<std::uint16_t>(colour[0] | colour[1] << 8),
                  static_cast<std::uint16_t>(colour[2] | colour[3] << 8), dxt1, palette);
    const std::uint32_t indices = Get32(colour + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out[i], palette[(indices >> (2 * i)) & 3u], sizeof out[i]);
    // DXT2 decodes like DXT3 and DXT4 like DXT5: colours are filtered as stored, whether or not
    // alpha was multiplied in. The palette's alpha of 255 is overwritten here.
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        // Even pixels sit in the low half of a byte, odd ones in the high half. Multiplying by 17
        // maps 0..15 onto 0..255 exactly, so 8 becomes 136.
        for (int i = 0; i < 16; ++i)
            out[i][3] = static_cast<float>(((p[i / 2] >> (4 * (i & 1))) & 15u) * 17u);
    } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        float alphas[8];
        AlphaPalette(p[0], p[1], alphas);
        // The 48 index bits are gathered into one word because 3-bit indices cross byte borders:
        // pixel 2 uses bits 6 to 8.
        std::uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<std::uint64_t>(p[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i][3] = alphas[(bits >> (3 * i)) & 7u];
    }
}

// The squared distance is enough, since results are only compared with each other. Passing 3
// channels leaves alpha out.
float Distance(const float* a, const float* b, int channels) {
    float sum = 0;
    for (int c = 0; c < channels; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// End points at the two colours farthest apart, each pixel the nearest palette
// entry. DXT1 pixels under half alpha take the transparent entry.
void EncodeColour(const float in[16][4], const bool valid[16], bool dxt1, std::uint8_t* p) {
    bool transparent = false;
    bool opaque[16] = {};
    for (int i = 0; i < 16; ++i) {
        // Transparent pixels and the padding outside the level are kept out of the end-point
        // search, so their colours cannot pull the palette away from the visible pixels.
        const bool clear = dxt1 && valid[i] && in[i][3] < 128;
        transparent = transparent || clear;
        opaque[i] = valid[i] && !clear;
    }
    // Stands in for both end points when the block has no opaque pixel; the search below then
    // finds no pair.
    const float black[4] = {0, 0, 0, 255};
    const float *high = black, *low = black;
    // Starting below 0 and letting j begin at i allows a pixel to pair with itself at distance 0,
    // so a block with a single opaque pixel or one flat colour still gets its own colour.
    float farthest = -1;
    for (int i = 0; i < 16; ++i)
        for (int j = i; j < 16; ++j)
            if (opaque[i] && opaque[j] && Distance(in[i], in[j], 3) > farthest)
                farthest = Distance(in[i], in[j], 3), high = in[i], low = in[j];
    std::uint16_t c0 = Pack565(high), c1 = Pack565(low);
    // Four colours need c0 > c1; DXT1's three colours and transparency need c0 <= c1.
    if ((c0 < c1) != transparent)
        std::swap(c0, c1);
    float palette[4][4];
    // Built from the packed end points, not the original floats, so indices are chosen among the
    // colours a decoder will really produce.
    ColourPalette(c0, c1, dxt1, palette);
    // With transparency, entry 3 is the transparent one and an opaque pixel must not pick it,
    // however dark it is.
    const int choices = transparent ? 3 : 4;
    std::uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        // Padding pixels keep index 0; their value is never shown.
        unsigned best = 0;
        if (valid[i] && transparent && in[i][3] < 128) {
            best = 3;
        } else if (valid[i]) {
            for (int e = 1; e < choices; ++e)
                if (Distance(in[i], palette[e], 3) < Distance(in[i], palette[best], 3))
                    best = static_cast<unsigned>(e);
        }
        indices |= best << (2 * i);
    }
    p[0] = static_cast<std::uint8_t>(c0), p[1] = static_cast<std::uint8_t>(c0 >> 8);
    p[2] = static_cast<std::uint8_t>(c1), p[3] = static_cast<std::uint8_t>(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

// Writes 8 bytes for DXT1 and 16 for the others. `valid` marks pixels inside the level; at least
// one is expected, and the rest must not influence the end points.
void EncodeBlock(D3DFORMAT format, const float in[16][4], const bool valid[16], std::uint8_t* p) {
    if (format == D3DFMT_DXT1) {
        EncodeColour(in, valid, true, p);
        return;
    }
    // The alpha nibbles are ORed into place two to a byte, so the bytes have to start at 0.
    std::memset(p, 0, 8);
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Rounds 0..255 to 0..15, the reverse of the factor 17 in DecodeBlock: 136 gives 8.
            const auto nibble = static_cast<unsigned>(
                std::lround(std::clamp(in[i][3], 0.0f, 255.0f) * 15.0f / 255.0f));
            p[i / 2] = static_cast<std::uint8_t>(p[i / 2] | nibble << (4 * (i & 1)));
        }
    } else {
        // The range starts inverted, so low is still above high afterwards only if no pixel was
        // valid.
        unsigned low = 255, high = 0;
        for (int i = 0; i < 16; ++i)
            if (valid[i]) {
                const auto a =
                    static_cast<unsigned>(std::lround(std::clamp(in[i][3], 0.0f, 255.0f)));
                low = std::min(low, a), high = std::max(high, a);
            }
        if (low > high)
            low = high = 255;
        float alphas[8];
        // Passing the larger value first selects the mode with six values between. If all alphas
        // round to the same value the other mode results, but entry 0 is then that value and the
        // strict comparison below keeps it.
        AlphaPalette(high, low, alphas);
        std::uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) {
            unsigned best = 0;
            for (unsigned e = 1; valid[i] && e < 8; ++e)
                if (std::fabs(in[i][3] - alphas[e]) < std::fabs(in[i][3] - alphas[best]))
                    best = e;
            bits |= static_cast<std::uint64_t>(best) << (3 * i);
        }
        p[0] = static_cast<std::uint8_t>(high), p[1] = static_cast<std::uint8_t>(low);
        for (int i = 0; i < 6; ++i)
            p[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    EncodeColour(in, valid, false, p + 8);
}

// A packed level (rows of blocks, or of pixels) as an image.
Image Decode(D3DFORMAT format, const std::uint8_t* bytes, UINT width, UINT height) {
    // The floats start at 0, so channels a format lacks stay 0 through filtering and are not
    // written back.
    Image image{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
    if (IsBlockFormat(format)) {
        // Partly covered blocks are stored whole, so the count is rounded up: a width of 5 has 2
        // blocks across.
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16, across = (width + 3) / 4;
        for (UINT by = 0; by < (height + 3) / 4; ++by)
            for (UINT bx = 0; bx < across; ++bx) {
                float block[16][4];
                DecodeBlock(format,
                            bytes + (static_cast<std::size_t>(by) * across + bx) * blockBytes,
                            block);
                for (UINT i = 0; i < 16; ++i) {
                    const UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // A level smaller than its blocks, such as 2 x 2, takes just the pixels inside
                    // it from the decoded 4 x 4.
                    if (x < width && y < height)
                        std::memcpy(image.At(x, y), block[i], sizeof block[i]);
                }
            }
        return image;
    }
    // Relies on the caller having passed CanGenerate; a format in neither table would give a null
    // pointer here.
    const ElementLayout& layout = *FindElementLayout(format);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        for (UINT c = 0; c < layout.count; ++c) {
            float& v = image.texels[i * 4 + c];
            const std::size_t at = i * layout.count + c;
            if (layout.element == Element::Float) {
                std::memcpy(&v, bytes + at * 4, 4);
            } else {
                const auto h = static_cast<std::uint16_t>(bytes[at * 2] | bytes[at * 2 + 1] << 8);
                // 16-bit integers keep their 0..65535 scale in the image, and Encode clamps to the
                // same range. Block formats use 0..255 instead, so an image must be encoded in the
                // format it was decoded from.
                v = layout.element == Element::Half ? HalfToFloat(h) : static_cast<float>(h);
            }
        }
    return image;
}

std::vector<std::uint8_t> Encode(D3DFORMAT format, const Image& image) {
    const UINT width = image.width, height = image.height;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(RowPitch(format, width)) *
                                    RowCount(format, height));
    if (IsBlockFormat(format)) {
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16, across = (width + 3) / 4;
        for (UINT by = 0; by < (height + 3) / 4; ++by)
            for (UINT bx = 0; bx < across; ++bx) {
                // Zeroed and marked invalid first, so the part of an edge block outside the level
                // has defined content that EncodeBlock can leave out. A 1 x 1 level still writes
                // one full block.
                float block[16][4] = {};
                bool valid[16] = {};
                for (UINT i = 0; i < 16; ++i) {
                    const UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // An assignment on purpose: the flag is stored for EncodeBlock and decides at
                    // once whether the pixel exists.
                    if ((valid[i] = x < width && y < height))
                        std::memcpy(block[i], image.At(x, y), sizeof block[i]);
                }
                EncodeBlock(format, block, valid,
                            bytes.data() +
                                (static_cast<std::size_t>(by) * across + bx) * blockBytes);
            }
        return bytes;
    }
    const ElementLayout& layout = *FindElementLayout(format);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        for (UINT c = 0; c < layout.count; ++c) {
            const float v = image.texels[i * 4 + c];
            const std::size_t at = i * layout.count + c;
            if (layout.element == Element::Float) {
                std::memcpy(bytes.data() + at * 4, &v, 4);
                continue;
            }
            const std::uint16_t h =
                layout.element == Element::Half
                    ? FloatToHalf(v)
                    : static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 65535.0f)));
            bytes[at * 2] = static_cast<std::uint8_t>(h),
                       bytes[at * 2 + 1] = static_cast<std::uint8_t>(h >> 8);
        }
    return bytes;
}

// The box filter of the integer layouts, on the image.
Image Halve(const Image& source, UINT width, UINT height) {
    // Unlike BoxFilter this adds no rounding term: the means stay floats and rounding is left to
    // Encode. Source positions are clamped in the same way.
    Image result{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            const UINT x0 = std::min(2 * x, source.width - 1),
                       x1 = std::min(2 * x + 1, source.width - 1);
            const UINT y0 = std::min(2 * y, source.height - 1),
                       y1 = std::min(2 * y + 1, source.height - 1);
            for (int c = 0; c < 4; ++c)
                result.At(x, y)[c] = (source.At(x0, y0)[c] + source.At(x1, y0)[c] +
                                      source.At(x0, y1)[c] + source.At(x1, y1)[c]) /
                                     4;
        }
    return result;
}

// Must agree with the paths in GenerateLevels, which takes BoxFilter when FindLayout knows the
// format and Decode and Encode otherwise.
bool CanGenerate(D3DFORMAT format) {
    return FindLayout(format) || IsBlockFormat(format) || FindElementLayout(format);
}

// Fills the texture's levels from `first` on, each from the one above it.
// (The general D3DX texture filter can take this over once it exists.)
HRESULT GenerateLevels(IDirect3DTexture9* texture, UINT first) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    const D3DFORMAT format = desc.Format;
    std::vector<std::uint8_t> above;
    // Level 0 has nothing above it to be made from, so the loop starts at 1 even if `first` is 0.
    for (UINT level = std::max(first, 1u); level < texture->GetLevelCount(); ++level) {
        const UINT sw = LevelSide(desc.Width, level - 1), sh = LevelSide(desc.Height, level - 1);
        const UINT w = LevelSide(desc.Width, level), h = LevelSide(desc.Height, level);
        // Only the first pass locks its source. Later passes find the packed bytes of the level
        // just written in `above`, so the texture is not read again.
        if (above.empty()) { // the first source level is read back from the texture
            const UINT rowBytes = RowPitch(format, sw), rows = RowCount(format, sh);
            D3DLOCKED_RECT locked{};
            hr = texture->LockRect(level - 1, &locked, nullptr, D3DLOCK_READONLY);
            if (FAILED(hr))
                return hr;
            above.resize(static_cast<std::size_t>(rowBytes) * rows);
            // Copied row by row because the lock's pitch may be larger than the packed row; the
            // filters expect rows without gaps.
            for (UINT row = 0; row < rows; ++row)
                std::memcpy(above.data() + static_cast<std::size_t>(row) * rowBytes,
                            static_cast<const std::uint8_t*>(locked.pBits) +
                                static_cast<std::size_t>(row) * locked.Pitch,
                            rowBytes);
            texture->UnlockRect(level - 1);
        }
        // The float path carries encoded bytes down, not the image, so each level is made from
        // what the level above really holds, including its compression loss.
        std::vector<std::uint8_t> next =
            FindLayout(format) ? BoxFilter(*FindLayout(format), above.data(), sw, sh, w, h)
                               : Encode(format, Halve(Decode(format, above.data(), sw, sh), w, h));
        const UINT rowBytes = RowPitch(format, w), rows = RowCount(format, h);
        D3DLOCKED_RECT locked{};
        hr = texture->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) +
                            static_cast<std::size_t>(row) * locked.Pitch,
                        next.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
        texture->UnlockRect(level);
        // Comes after the copy into the texture, since moving empties `next`.
        above = std::move(next);
    }
    return D3D_OK;
}

bool TakenFromFile(UINT value) {
    return value == 0 || value == D3DX_DEFAULT || value == D3DX_DEFAULT_NONPOW2 ||
           value == D3DX_FROM_FILE;
}

// Copies the file's levels from `first` on into the texture, then makes the
// levels below them that the file lacks.
HRESULT FillLevels(IDirect3DTexture9* texture, const DDSFile& file, UINT first, UINT width,
                   UINT height, UINT levels) {
    // Here width and height are the size of the texture's top level, which is the file's level
    // `first`. The caller has made sure that they match and that `first` lies inside the file's
    // chain.
    const D3DFORMAT format = file.Info.Format;
    const std::uint8_t* source = file.Pixels;
    // Levels lie one after another without an index, so the start of `first` is found by adding
    // the sizes of those before it.
    for (UINT level = 0; level < first; ++level)
        source += LevelBytes(format, LevelSide(file.Info.Width, level),
                             LevelSide(file.Info.Height, level));
    // Needs first < MipLevels: the unsigned difference would wrap otherwise and the copy would run
    // past the data.
    const UINT fromFile = std::min(levels, file.Info.MipLevels - first);
    for (UINT level = 0; level < fromFile; ++level) {
        const UINT w = LevelSide(width, level), h = LevelSide(height, level);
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
        // Advances by the packed size, not the lock's pitch, because the file has no padding
        // between rows.
        source += static_cast<std::size_t>(rowBytes) * rows;
    }
    // The level just above the first missing one has been copied and unlocked by now, so
    // GenerateLevels can lock it and read it back.
    return levels > fromFile ? GenerateLevels(texture, fromFile) : D3D_OK;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize,
                                         D3DXIMAGE_INFO* srcInfo) {
    if (!srcData || srcDataSize == 0 || !srcInfo)
        return D3DERR_INVALIDCALL;
    DDSFile file{};
    HRESULT hr = ParseDDS(srcData, srcDataSize, file);
    // On failure the caller's structure is left as it was, since ParseDDS works on a local copy.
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
    // Describes the file, not the texture: the size and level count may differ from what is
    // created. It is filled in even when one of the refusals below follows.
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
    // Both sides must match at the same level. In a 256 x 128 file with 9 levels, a request for 64
    // x 32 stops at level 2, while 64 x 64 matches none and runs to the end.
    while (first < info.MipLevels &&
           (LevelSide(info.Width, first) != w || LevelSide(info.Height, first) != h))
        ++first;
    if (first == info.MipLevels)
        return D3DERR_NOTAVAILABLE;
    // For 64 x 32 taken from level 2 of a 9-level file both values are 7. A file with 4 levels
    // would leave fromFile at 2, and the other 5 would have to be generated.
    const UINT fromFile = info.MipLevels - first, full = FullChainLevels(w, h);
    UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                  : mipLevels == D3DX_FROM_FILE               ? fromFile
                                                              : std::min(mipLevels, full);
    // GenerateLevels would have no table entry to work with for a format CanGenerate does not
    // know, so the chain must end with the file's own levels.
    if (levels > fromFile && !CanGenerate(info.Format))
        levels = fromFile;
    // Comes last to override every other choice. As the file holds at least one level from `first`
    // on, FillLevels then has nothing to generate.
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
        levels = 1;

    IDirect3DTexture9* result = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, info.Format, pool, &result, nullptr);
    if (FAILED(hr))
        return hr;
    // Default-pool textures cannot be locked: fill a system-memory copy and send it.
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    // Without staging both names mean the same texture with a single reference; `fill` is released
    // separately only when it is a second texture.
    IDirect3DTexture9* fill = result;
    if (staged) {
        // Same size, level count and format as the target, as UpdateTexture needs, but without the
        // usage flags, which belong to the target.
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
        // The copy is released whether or not filling and updating worked.
        fill->Release();
    }
    // The half-made texture is given up and *texture stays null, so the caller has nothing to
    // release after an error.
    if (FAILED(hr)) {
        result->Release();
        return hr;
    }
    *texture = result;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* srcData,
                                              UINT srcDataSize, IDirect3DCubeTexture9** texture) {
    if (!device || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DDSFile file{};
    const HRESULT parsed = ParseDDS(srcData, srcDataSize, file);
    if (FAILED(parsed))
        return parsed;
    const D3DXIMAGE_INFO& info = file.Info;
    if (info.ResourceType != D3DRTYPE_CUBETEXTURE)
        return D3DXERR_INVALIDDATA;
    IDirect3DCubeTexture9* cube = nullptr;
    // The managed pool can be locked directly, so no system-memory copy is needed as for
    // default-pool 2D textures.
    const HRESULT created = device->CreateCubeTexture(info.Width, info.MipLevels, 0, info.Format,
                                                      D3DPOOL_MANAGED, &cube, nullptr);
    // A call that reports success without a texture is turned into an error, so the loop below
    // never uses a null pointer.
    if (FAILED(created) || !cube)
        return FAILED(created) ? created : D3DERR_OUTOFVIDEOMEMORY;
    // Face after face (+x, -x, +y, -y, +z, -z), each with its levels; the
    // parser has checked that all of them are there.
    const std::uint8_t* source = file.Pixels;
    for (int face = 0; face < 6; ++face)
        for (UINT level = 0; level < info.MipLevels; ++level) {
            // One side serves for width and height because ParseDDS refuses cube files that are
            // not square.
            const UINT side = LevelSide(info.Width, level);
            const UINT pitch = RowPitch(info.Format, side), rows = RowCount(info.Format, side);
            D3DLOCKED_RECT locked{};
            if (FAILED(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr,
                                      0))) {
                // Earlier levels are already unlocked at this point, since each lock ends before
                // the next begins, so releasing the cube is all the cleanup needed.
                cube->Release();
                return D3DERR_INVALIDCALL;
            }
            for (UINT row = 0; row < rows; ++row)
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) +
                                static_cast<std::size_t>(row) * std::size_t(locked.Pitch),
                            source + static_cast<std::size_t>(row) * pitch, pitch);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
            // Runs on across the end of a face: the next face's top level follows directly after
            // the smallest level of this one.
            source += static_cast<std::size_t>(pitch) * rows;
        }
    *texture = cube;
    return D3D_OK;
}
