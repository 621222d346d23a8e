// Sizes of Direct3D formats, vertex formats and declaration types: how many bytes
// a row of pixels (or of 4x4 DXT blocks) takes, what a vertex of a flexible
// vertex format holds, and how a colour is written into a pixel of a format.
#include "Direct3D/D3D9Core.h"

#include <cstring>

namespace Platform::D3D9 {

namespace {

// Lookup table searched linearly by FindFormat. After the format and its name come bits per pixel
// and bytes per 4x4 block, and exactly one of the two is nonzero in each row: the DXT rows carry a
// block size of 8 or 16, the others a bit count that is a multiple of 8. RowPitch relies on both
// facts, so a new row must keep them.
const FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, "R8G8B8", 24, 0, false, false},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 32, 0, false, false},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 32, 0, false, false},
    {D3DFMT_R5G6B5, "R5G6B5", 16, 0, false, false},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 16, 0, false, false},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 16, 0, false, false},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 16, 0, false, false},
    {D3DFMT_R3G3B2, "R3G3B2", 8, 0, false, false},
    {D3DFMT_A8, "A8", 8, 0, false, false},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 16, 0, false, false},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 16, 0, false, false},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 32, 0, false, false},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 32, 0, false, false},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 32, 0, false, false},
    {D3DFMT_G16R16, "G16R16", 32, 0, false, false},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 32, 0, false, false},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", 64, 0, false, false},
    {D3DFMT_A8P8, "A8P8", 16, 0, false, false},
    {D3DFMT_P8, "P8", 8, 0, false, false},
    {D3DFMT_L8, "L8", 8, 0, false, false},
    {D3DFMT_A8L8, "A8L8", 16, 0, false, false},
    {D3DFMT_A4L4, "A4L4", 8, 0, false, false},
    {D3DFMT_V8U8, "V8U8", 16, 0, false, false},
    {D3DFMT_L6V5U5, "L6V5U5", 16, 0, false, false},
    {D3DFMT_X8L8V8U8, "X8L8V8U8", 32, 0, false, false},
    {D3DFMT_Q8W8V8U8, "Q8W8V8U8", 32, 0, false, false},
    {D3DFMT_V16U16, "V16U16", 32, 0, false, false},
    {D3DFMT_A2W10V10U10, "A2W10V10U10", 32, 0, false, false},
    {D3DFMT_DXT1, "DXT1", 0, 8, false, false},
    {D3DFMT_DXT2, "DXT2", 0, 16, false, false},
    {D3DFMT_DXT3, "DXT3", 0, 16, false, false},
    {D3DFMT_DXT4, "DXT4", 0, 16, false, false},
    {D3DFMT_DXT5, "DXT5", 0, 16, false, false},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 16, 0, true, false},
    {D3DFMT_D32, "D32", 32, 0, true, false},
    {D3DFMT_D15S1, "D15S1", 16, 0, true, true},
    {D3DFMT_D24S8, "D24S8", 32, 0, true, true},
    {D3DFMT_D24X8, "D24X8", 32, 0, true, false},
    {D3DFMT_D24X4S4, "D24X4S4", 32, 0, true, true},
    {D3DFMT_D16, "D16", 16, 0, true, false},
    {D3DFMT_L16, "L16", 16, 0, false, false},
    {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE", 32, 0, true, false},
    {D3DFMT_D24FS8, "D24FS8", 32, 0, true, true},
    {D3DFMT_INDEX16, "INDEX16", 16, 0, false, false},
    {D3DFMT_INDEX32, "INDEX32", 32, 0, false, false},
    {D3DFMT_Q16W16V16U16, "Q16W16V16U16", 64, 0, false, false},
    {D3DFMT_R16F, "R16F", 16, 0, false, false},
    {D3DFMT_G16R16F, "G16R16F", 32, 0, false, false},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 64, 0, false, false},
    {D3DFMT_R32F, "R32F", 32, 0, false, false},
    {D3DFMT_G32R32F, "G32R32F", 64, 0, false, false},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 128, 0, false, false},
    {D3DFMT_CxV8U8, "CxV8U8", 16, 0, false, false},
};

// IEEE half from float, rounding to nearest; enough for colour values.
WORD ToHalf(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    DWORD sign = (bits >> 16) & 0x8000;
    // Rebias the exponent from the 127 of a float to the 15 of a half. For 1.0f the bits are
    // 0x3F800000, the result is 15, and the finished half is 0x3C00.
    int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    DWORD mantissa = bits & 0x7fffff;
    // Magnitudes below 2^-14 would need a subnormal half; they are flushed to a zero that keeps
    // its sign. The smallest nonzero channel EncodeColor passes, 1/255, lies well above that.
    if (exponent <= 0)
        return static_cast<WORD>(sign);
    // Too large for a half, so the result is a signed infinity. Float infinities and NaNs have
    // exponent field 255 and also end here, which means a NaN loses its mantissa.
    if (exponent >= 31)
        return static_cast<WORD>(sign | 0x7c00);
    DWORD half = sign | (static_cast<DWORD>(exponent) << 10) | (mantissa >> 13);
    // Bit 12 is the highest of the 13 mantissa bits just dropped, so a remainder of half a unit or
    // more rounds up in magnitude. A carry out of a full mantissa runs into the exponent field,
    // which correctly yields the next power of two.
    if (mantissa & 0x1000)
        ++half;
    return static_cast<WORD>(half);
}

} // namespace

// Widens a half exactly, since a float can hold every half value. The work is done on the bit
// pattern, with one branch each for infinity or NaN, normal, subnormal and zero.
float HalfToFloat(WORD half) {
    const DWORD sign = static_cast<DWORD>(half & 0x8000) << 16;
    const int exponent = (half >> 10) & 0x1f;
    DWORD mantissa = half & 0x3ff;
    DWORD bits = 0;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000 | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | (static_cast<DWORD>(exponent - 15 + 127) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // A subnormal half has no implicit leading 1, but a float can hold the value as a normal
        // number. Shift until the leading bit reaches bit 10 and lower the exponent by the same
        // count. The loop ends because mantissa is nonzero here. Half 0x0001 takes 10 shifts,
        // giving exponent 127 - 15 + 1 - 10 = 103, which is 2^-24.
        int shift = 0;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            ++shift;
        }
        bits = sign | (static_cast<DWORD>(127 - 15 + 1 - shift) << 23) | ((mantissa & 0x3ff) << 13);
    } else {
        bits = sign;
    }
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The result points into the static table, so it stays valid and must not be freed. A format
// without a row gives nullptr, which the helpers below turn into false or 0.
const FormatInfo* FindFormat(D3DFORMAT format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

bool IsBlockFormat(D3DFORMAT format) {
    const FormatInfo* info = FindFormat(format);
    return info && info->blockBytes != 0;
}

bool IsDepthFormat(D3DFORMAT format) {
    const FormatInfo* info = FindFormat(format);
    return info && info->depth;
}

bool StretchConvertible(D3DFORMAT source, D3DFORMAT dest) {
    // Matches the two formats in either order, so the X/A pairs below convert both ways.
    // StretchFromFloat is directional: float to 8-bit is accepted, the reverse is not.
    auto pair = [&](D3DFORMAT a, D3DFORMAT b) {
        return (source == a && dest == b) || (source == b && dest == a);
    };
    return source == dest || pair(D3DFORMAT(D3DFMT_X8R8G8B8), D3DFORMAT(D3DFMT_A8R8G8B8)) ||
           pair(D3DFORMAT(D3DFMT_X1R5G5B5), D3DFORMAT(D3DFMT_A1R5G5B5)) ||
           StretchFromFloat(source, dest);
}

// True just for the X to A direction, where the source has no meaningful alpha bits to copy. Going
// from A to X is convertible as well but gives false here.
bool StretchAddsAlpha(D3DFORMAT source, D3DFORMAT dest) {
    return (source == D3DFMT_X8R8G8B8 && dest == D3DFMT_A8R8G8B8) ||
           (source == D3DFMT_X1R5G5B5 && dest == D3DFMT_A1R5G5B5);
}

bool StretchFromFloat(D3DFORMAT source, D3DFORMAT dest) {
    return (source == D3DFMT_A16B16G16R16F || source == D3DFMT_A32B32G32R32F) &&
           (dest == D3DFMT_A8R8G8B8 || dest == D3DFMT_X8R8G8B8);
}

// Packs a float pixel into A8R8G8B8 order. It reads 8 bytes for the half format and 16 for the
// full float one. With another format nothing is read and the defaults give opaque black,
// 0xFF000000.
DWORD FloatPixelColor(D3DFORMAT format, const BYTE* pixel) {
    // Red, green, blue, alpha in memory order, each clamped to 0..1 and rounded.
    float channels[4] = {0.f, 0.f, 0.f, 1.f};
    for (int i = 0; i < 4; ++i) {
        if (format == D3DFMT_A16B16G16R16F) {
            WORD half = 0;
            std::memcpy(&half, pixel + 2 * i, 2);
            channels[i] = HalfToFloat(half);
        } else if (format == D3DFMT_A32B32G32R32F) {
            std::memcpy(&channels[i], pixel + 4 * i, 4);
        }
    }
    auto byte = [](float value) {
        // NaN goes to 0 with the negatives.
        const float clamped = value > 0.f ? (value < 1.f ? value : 1.f) : 0.f;
        // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128,
        // and 1.0 becomes 255.5, cut to 255.
        return static_cast<DWORD>(clamped * 255.f + 0.5f);
    };
    return byte(channels[3]) << 24 | byte(channels[0]) << 16 | byte(channels[1]) << 8 |
           byte(channels[2]);
}

// Bytes in a tightly packed row, with no padding: three R8G8B8 pixels take 9 bytes. An unknown
// format gives 0.
UINT RowPitch(D3DFORMAT format, UINT width) {
    const FormatInfo* info = FindFormat(format);
    if (!info)
        return 0;
    // Partial blocks count as whole ones. A DXT1 row 5 pixels wide needs (5 + 3) / 4 = 2 blocks,
    // so 16 bytes.
    if (info->blockBytes)
        return ((width + 3) / 4) * info->blockBytes;
    return width * (info->bitsPerPixel / 8);
}

// Counts the rows that RowPitch measures, which are rows of blocks for DXT: a height of 5 gives 2.
// An unknown format returns the height unchanged, but its pitch of 0 still makes SurfaceBytes 0.
UINT RowCount(D3DFORMAT format, UINT height) {
    return IsBlockFormat(format) ? (height + 3) / 4 : height;
}

size_t SurfaceBytes(D3DFORMAT format, UINT width, UINT height) {
    // The cast comes before the multiplication so that the product is computed in size_t rather
    // than UINT.
    return static_cast<size_t>(RowPitch(format, width)) * RowCount(format, height);
}

// Writes one pixel, lowest byte first, and returns true. The caller must provide room for a whole
// pixel of the format. Narrower channels are cut to their top bits, not rounded.
bool EncodeColor(D3DFORMAT format, D3DCOLOR color, BYTE* pixel) {
    DWORD a = color >> 24, r = (color >> 16) & 0xff, g = (color >> 8) & 0xff, b = color & 0xff;
    auto put16 = [pixel](DWORD v) {
        pixel[0] = static_cast<BYTE>(v);
        pixel[1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [pixel](DWORD v) {
        for (int i = 0; i < 4; ++i)
            pixel[i] = static_cast<BYTE>(v >> (8 * i));
    };
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // D3DCOLOR already has this layout. For the X format the alpha byte is written into the
        // unused bits.
        put32(color);
        return true;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        put32((a << 24) | (b << 16) | (g << 8) | r);
        return true;
    case D3DFMT_R8G8B8:
        pixel[0] = static_cast<BYTE>(b);
        pixel[1] = static_cast<BYTE>(g);
        pixel[2] = static_cast<BYTE>(r);
        return true;
    case D3DFMT_R5G6B5:
        // Keeps the top 5, 6 and 5 bits. Colour 0xFFFF8000 gives red 31 and green 32, so 0xF800 |
        // 0x0400 = 0xFC00.
        put16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One bit of alpha remains, set from 128 upwards.
        put16(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        put16(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        return true;
    case D3DFMT_R3G3B2:
        // Red's top three bits are already in place at 7 to 5, green's move down to 4 to 2, and
        // blue's top two land in 1 and 0.
        pixel[0] = static_cast<BYTE>((r & 0xe0) | ((g >> 3) & 0x1c) | (b >> 6));
        return true;
    case D3DFMT_A8R3G3B2:
        put16((a << 8) | (r & 0xe0) | ((g >> 3) & 0x1c) | (b >> 6));
        return true;
    case D3DFMT_A8:
        pixel[0] = static_cast<BYTE>(a);
        return true;
    case D3DFMT_L8:
        // Luminance is taken from red alone, with no weighting of green and blue; A8L8 does the
        // same.
        pixel[0] = static_cast<BYTE>(r);
        return true;
    case D3DFMT_A8L8:
        put16((a << 8) | r);
        return true;
    case D3DFMT_A2B10G10R10:
        // Scales 0..255 to 0..1023 so that 255 reaches the full 1023, which a plain shift by 2
        // would miss (1020). The division truncates: 128 becomes 513.
        put32(((a >> 6) << 30) | ((b * 1023 / 255) << 20) | ((g * 1023 / 255) << 10) |
              (r * 1023 / 255));
        return true;
    case D3DFMT_A2R10G10B10:
        put32(((a >> 6) << 30) | ((r * 1023 / 255) << 20) | ((g * 1023 / 255) << 10) |
              (b * 1023 / 255));
        return true;
    case D3DFMT_A16B16G16R16F: {
        const DWORD channels[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i) {
            WORD h = ToHalf(static_cast<float>(channels[i]) / 255.f);
            pixel[2 * i] = static_cast<BYTE>(h);
            pixel[2 * i + 1] = static_cast<BYTE>(h >> 8);
        }
        return true;
    }
    case D3DFMT_R32F: {
        float f = static_cast<float>(r) / 255.f;
        std::memcpy(pixel, &f, 4);
        return true;
    }
    // Formats without a case, the DXT and depth ones among them, leave the pixel untouched.
    default:
        return false;
    }
}

// Adds up the bytes of the components the flags select, with 0 meaning an unusable format. XYZ,
// normal, diffuse and one two-float texture set make 12 + 12 + 4 + 8 = 36.
UINT FvfStride(DWORD fvf) {
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2))
        return 0;
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0:
        break;
    case D3DFVF_XYZ:
        size = 12;
        break;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW:
        size = 16;
        break;
    // Each XYZBn case is 12 bytes of position plus 4 for each of its n blend values.
    case D3DFVF_XYZB1:
        size = 16;
        break;
    case D3DFVF_XYZB2:
        size = 20;
        break;
    case D3DFVF_XYZB3:
        size = 24;
        break;
    case D3DFVF_XYZB4:
        size = 28;
        break;
    case D3DFVF_XYZB5:
        size = 32;
        break;
    default:
        return 0;
    }
    if (size == 0)
        return 0; // every flexible vertex has a position
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_PSIZE)
        size += 4;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    // The count field is four bits wide and can hold up to 15, while Direct3D 9 allows 8 sets.
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8)
        return 0;
    for (UINT i = 0; i < sets; ++i) {
        // Each set has a two-bit size code starting at bit 16. The codes are not in size order:
        // D3DFVF_TEXTUREFORMAT2 is 0, so a set with no size flag has two floats. The four cases
        // cover every value of the two bits.
        switch ((fvf >> (16 + 2 * i)) & 3) {
        case D3DFVF_TEXTUREFORMAT1:
            size += 4;
            break;
        case D3DFVF_TEXTUREFORMAT2:
            size += 8;
            break;
        case D3DFVF_TEXTUREFORMAT3:
            size += 12;
            break;
        case D3DFVF_TEXTUREFORMAT4:
            size += 16;
            break;
        }
    }
    return size;
}

// Any size other than 2 is read as a 32-bit index. The copy lets data be unaligned, and widening
// index first keeps the byte offset from wrapping. There is no bounds check, so index must lie
// within the buffer.
UINT IndexAt(const BYTE* data, UINT index, UINT size) {
    if (size == 2) {
        WORD value;
        std::memcpy(&value, data + static_cast<size_t>(index) * 2, 2);
        return value;
    }
    DWORD value;
    std::memcpy(&value, data + static_cast<size_t>(index) * 4, 4);
    return value;
}

// Bytes one vertex element occupies. Types not listed, including D3DDECLTYPE_UNUSED, give 0.
UINT DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    default:
        return 0;
    }
}

// Returns the length in DWORDs, counting the version and end tokens, or 0 if the shader is
// refused. The upper half of the first token must equal kind, and its version must not exceed
// maxVersion.
size_t ShaderLength(const DWORD* function, DWORD kind, DWORD maxVersion) {
    // Bounded so that a missing end token cannot run forever.
    constexpr size_t kMaxTokens = 1 << 20;
    if (!function || (function[0] >> 16) != kind)
        return 0;
    DWORD major = (function[0] >> 8) & 0xff, minor = function[0] & 0xff;
    DWORD maxMajor = (maxVersion >> 8) & 0xff, maxMinor = maxVersion & 0xff;
    // The minor version matters only when the majors are equal: a maximum of 2.0 refuses 2.1 but
    // accepts 1.4.
    if (major == 0 || major > 3 || major > maxMajor || (major == maxMajor && minor > maxMinor))
        return 0;
    size_t i = 1;
    while (i < kMaxTokens) {
        DWORD token = function[i];
        // Tested before the length steps below, which would otherwise walk over the end token as
        // an instruction.
        if (token == 0x0000FFFF)
            return i + 1;
        if ((token & 0xFFFF) == 0xFFFE) { // comment: length in bits 16-30
            // Jumping over the whole comment keeps its contents from being mistaken for tokens,
            // such as an end marker.
            i += 1 + ((token >> 16) & 0x7FFF);
            continue;
        }
        if (major >= 2) { // instruction length in bits 24-27
            // The stored length leaves out the instruction token itself, hence the extra 1:
            // 0x02000001 advances by 3.
            i += 1 + ((token >> 24) & 0xF);
            continue;
        }
        // 1.x: parameter tokens have bit 31 set.
        ++i;
        while (i < kMaxTokens && (function[i] & 0x80000000u))
            ++i;
    }
    // No end token was found within the limit, reported the same way as a refused version.
    return 0;
}

} // namespace Platform::D3D9
