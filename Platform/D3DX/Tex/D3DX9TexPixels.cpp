// Texel reading and writing for D3DX's texture processing: unsigned channels
// scale to 0..1 and round back, signed (bump) channels to -1..1, halves and
// floats pass through.
#include "D3DX/Tex/D3DX9TexPixelsInternal.h"
#include "Direct3D/D3D9Core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Platform::D3DXTex {

namespace {

// One unsigned channel of `bits` bits at `shift`.
float Unorm(std::uint32_t value, int shift, int bits) {
    // The same number is mask and divisor: 5 bits give 31, so a stored 31 reads as 1.0. The width
    // must stay below 32 for the shift to be defined.
    const std::uint32_t max = (1u << bits) - 1;
    return static_cast<float>((value >> shift) & max) / static_cast<float>(max);
}
// Inverse of Unorm. Clamping comes before scaling so that an out-of-range value cannot spill into
// a neighbouring channel; 0.5 at 8 bits is 127.5 and rounds to 128.
std::uint32_t ToUnorm(float value, int shift, int bits) {
    const std::uint32_t max = (1u << bits) - 1;
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(std::lround(clamped * static_cast<float>(max))) << shift;
}
// One signed channel of `bits` bits at `shift`.
float Snorm(std::uint32_t value, int shift, int bits) {
    const std::uint32_t mask = (1u << bits) - 1;
    std::int32_t v = static_cast<std::int32_t>((value >> shift) & mask);
    // Extends the sign by hand: with 8 bits, 0xFF is 255, has its top bit set and becomes 255 -
    // 256 = -1.
    if (v & (1 << (bits - 1)))
        v -= 1 << bits;
    const float max = static_cast<float>((1 << (bits - 1)) - 1);
    // Two's complement has one more negative step than positive ones. At 8 bits, -128 / 127 falls
    // just below -1, so both 0x80 and 0x81 read as -1.
    return std::max(-1.0f, static_cast<float>(v) / max);
}
// Inverse of Snorm. The scale is symmetric, so -1 becomes -127 (0x81) and 0x80 is never written.
// The mask cuts off the upper sign bits, which would otherwise overwrite the channels above.
std::uint32_t ToSnorm(float value, int shift, int bits) {
    const float max = static_cast<float>((1 << (bits - 1)) - 1);
    const auto v = static_cast<std::int32_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * max));
    return (static_cast<std::uint32_t>(v) & ((1u << bits) - 1)) << shift;
}

using Platform::D3D9::HalfToFloat;
// Takes the special ranges first (NaN, too large, too small, subnormal), then builds a normal half
// from exponent and rounded mantissa. For 1.0, frexp gives exponent 1, so e is 15, the mantissa is
// 1024 and the result is 0x3C00.
std::uint16_t FloatToHalf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const float a = std::fabs(f);
    if (std::isnan(f))
        return sign | 0x7E00;
    // 65520 lies midway between 65504, the largest finite half, and 65536; from there on the value
    // rounds to infinity.
    if (a >= 65520.0f)
        return sign | 0x7C00;
    // Below 2^-25, half of the smallest subnormal, the value rounds to a zero that keeps its sign.
    if (a < std::ldexp(1.0f, -24) / 2)
        return sign;
    int exponent;
    std::frexp(a, &exponent); // a = m * 2^exponent, m in [0.5, 1)
    // Below 2^-14 a half has no implicit leading bit and counts steps of 2^-24. Rounding up to
    // 1024 is fine here, since those bits are also the smallest normal half.
    if (exponent < -13)       // subnormal
        return sign | static_cast<std::uint16_t>(std::lround(std::ldexp(a, 24)));
    const long mantissa = std::lround(std::ldexp(a, 11 - exponent)); // 1024..2048
    std::uint32_t e = static_cast<std::uint32_t>(exponent + 14);
    std::uint32_t m = static_cast<std::uint32_t>(mantissa);
    // Rounding can carry out of the mantissa: a value just under 2.0 scales to nearly 2048 and
    // rounds to it. Halving it and raising the exponent gives exactly 2.0.
    if (m >= 2048) {
        m >>= 1;
        ++e;
    }
    if (e >= 31)
        return sign | 0x7C00;
    // The mask drops the leading 1 of the mantissa, which the half format implies and does not
    // store.
    return static_cast<std::uint16_t>(sign | (e << 10) | (m & 1023));
}

// Bytes not copied stay zero, so 1- and 2-byte texels come out in the low bits, as the shifts in
// ReadTexel expect on a little-endian machine. Wider texels are cut to 4 bytes here and read from
// the source by their own cases.
std::uint32_t Load(const BYTE* p, UINT size) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, std::min<UINT>(size, 4));
    return v;
}
void Store(BYTE* p, std::uint32_t v, UINT size) {
    std::memcpy(p, &v, std::min<UINT>(size, 4));
}

} // namespace

UINT TexelSize(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_R32F:
        return 4;
    case D3DFMT_A16B16G16R16F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        // A size of 0 makes Load copy nothing, so ReadTexel can be called with an unhandled format
        // without touching the source. A format added to the switches below needs its size here
        // too.
        return 0;
    }
}

Texel ReadTexel(D3DFORMAT format, const BYTE* s) {
    const std::uint32_t v = Load(s, TexelSize(format));
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // Format names list channels from the highest bit down, while the result is in red, green,
        // blue, alpha order. In A8R8G8B8 blue therefore has shift 0 and alpha shift 24.
        return {Unorm(v, 16, 8), Unorm(v, 8, 8), Unorm(v, 0, 8), Unorm(v, 24, 8)};
    case D3DFMT_X8R8G8B8:
        // Formats with no stored alpha read as opaque, whatever their unused bits hold.
        return {Unorm(v, 16, 8), Unorm(v, 8, 8), Unorm(v, 0, 8), 1};
    case D3DFMT_A8B8G8R8:
        return {Unorm(v, 0, 8), Unorm(v, 8, 8), Unorm(v, 16, 8), Unorm(v, 24, 8)};
    case D3DFMT_X8B8G8R8:
        return {Unorm(v, 0, 8), Unorm(v, 8, 8), Unorm(v, 16, 8), 1};
    case D3DFMT_R5G6B5:
        return {Unorm(v, 11, 5), Unorm(v, 5, 6), Unorm(v, 0, 5), 1};
    case D3DFMT_X1R5G5B5:
        return {Unorm(v, 10, 5), Unorm(v, 5, 5), Unorm(v, 0, 5), 1};
    case D3DFMT_A1R5G5B5:
        return {Unorm(v, 10, 5), Unorm(v, 5, 5), Unorm(v, 0, 5), Unorm(v, 15, 1)};
    case D3DFMT_A4R4G4B4:
        return {Unorm(v, 8, 4), Unorm(v, 4, 4), Unorm(v, 0, 4), Unorm(v, 12, 4)};
    case D3DFMT_X4R4G4B4:
        return {Unorm(v, 8, 4), Unorm(v, 4, 4), Unorm(v, 0, 4), 1};
    case D3DFMT_R3G3B2:
        return {Unorm(v, 5, 3), Unorm(v, 2, 3), Unorm(v, 0, 2), 1};
    case D3DFMT_A8R3G3B2:
        return {Unorm(v, 5, 3), Unorm(v, 2, 3), Unorm(v, 0, 2), Unorm(v, 8, 8)};
    case D3DFMT_A8:
        return {0, 0, 0, Unorm(v, 0, 8)};
    case D3DFMT_L8: {
        const float l = Unorm(v, 0, 8);
        return {l, l, l, 1};
    }
    case D3DFMT_L16: {
        const float l = Unorm(v, 0, 16);
        return {l, l, l, 1};
    }
    case D3DFMT_A8L8: {
        const float l = Unorm(v, 0, 8);
        return {l, l, l, Unorm(v, 8, 8)};
    }
    case D3DFMT_A4L4: {
        const float l = Unorm(v, 0, 4);
        return {l, l, l, Unorm(v, 4, 4)};
    }
    case D3DFMT_V8U8:
        return {Snorm(v, 0, 8), Snorm(v, 8, 8), 0, 1};
    case D3DFMT_L6V5U5:
        // Mixed format: the two low 5-bit fields are signed, while the upper 6 bits are an
        // unsigned luminance carried in blue. WriteTexel packs it the same way.
        return {Snorm(v, 0, 5), Snorm(v, 5, 5), Unorm(v, 10, 6), 1};
    case D3DFMT_X8L8V8U8:
        return {Snorm(v, 0, 8), Snorm(v, 8, 8), Unorm(v, 16, 8), 1};
    case D3DFMT_Q8W8V8U8:
        return {Snorm(v, 0, 8), Snorm(v, 8, 8), Snorm(v, 16, 8), Snorm(v, 24, 8)};
    case D3DFMT_R16F:
        // Channels that the single-channel float formats lack read as 1, not 0.
        return {HalfToFloat(static_cast<std::uint16_t>(v)), 1, 1, 1};
    case D3DFMT_R32F: {
        float f;
        std::memcpy(&f, s, 4);
        return {f, 1, 1, 1};
    }
    case D3DFMT_A16B16G16R16F: {
        std::uint16_t h[4];
        std::memcpy(h, s, 8);
        return {HalfToFloat(h[0]), HalfToFloat(h[1]), HalfToFloat(h[2]), HalfToFloat(h[3])};
    }
    case D3DFMT_A32B32G32R32F: {
        Texel t;
        // Relies on Texel being four packed floats in the same order as the format, red first;
        // adding or reordering members would break this copy and the one in WriteTexel.
        std::memcpy(&t, s, 16);
        return t;
    }
    default:
        return {0, 0, 0, 0};
    }
}

void WriteTexel(D3DFORMAT format, const Texel& t, BYTE* d) {
    const UINT size = TexelSize(format);
    // The three weights add up to 1, so a grey texel keeps its value: 0.5 in each colour gives
    // 0.5. Luminance read into all three channels is thus written back unchanged but for rounding.
    const float l = 0.2125f * t.r + 0.7154f * t.g + 0.0721f * t.b;
    std::uint32_t v = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // The unused byte of the X formats is filled with ones, so the same bits read as an alpha
        // format are opaque. The 16-bit X formats below do likewise.
        v = ToUnorm(t.r, 16, 8) | ToUnorm(t.g, 8, 8) | ToUnorm(t.b, 0, 8) |
            (format == D3DFMT_A8R8G8B8 ? ToUnorm(t.a, 24, 8) : 0xFF000000u);
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        v = ToUnorm(t.r, 0, 8) | ToUnorm(t.g, 8, 8) | ToUnorm(t.b, 16, 8) |
            (format == D3DFMT_A8B8G8R8 ? ToUnorm(t.a, 24, 8) : 0xFF000000u);
        break;
    case D3DFMT_R5G6B5:
        v = ToUnorm(t.r, 11, 5) | ToUnorm(t.g, 5, 6) | ToUnorm(t.b, 0, 5);
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        v = ToUnorm(t.r, 10, 5) | ToUnorm(t.g, 5, 5) | ToUnorm(t.b, 0, 5) |
            (format == D3DFMT_A1R5G5B5 ? ToUnorm(t.a, 15, 1) : 0x8000u);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        v = ToUnorm(t.r, 8, 4) | ToUnorm(t.g, 4, 4) | ToUnorm(t.b, 0, 4) |
            (format == D3DFMT_A4R4G4B4 ? ToUnorm(t.a, 12, 4) : 0xF000u);
        break;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
        v = ToUnorm(t.r, 5, 3) | ToUnorm(t.g, 2, 3) | ToUnorm(t.b, 0, 2) |
            (format == D3DFMT_A8R3G3B2 ? ToUnorm(t.a, 8, 8) : 0);
        break;
    case D3DFMT_A8:
        v = ToUnorm(t.a, 0, 8);
        break;
    case D3DFMT_L8:
        v = ToUnorm(l, 0, 8);
        break;
    case D3DFMT_L16:
        v = ToUnorm(l, 0, 16);
        break;
    case D3DFMT_A8L8:
        v = ToUnorm(l, 0, 8) | ToUnorm(t.a, 8, 8);
        break;
    case D3DFMT_A4L4:
        v = ToUnorm(l, 0, 4) | ToUnorm(t.a, 4, 4);
        break;
    case D3DFMT_V8U8:
        v = ToSnorm(t.r, 0, 8) | ToSnorm(t.g, 8, 8);
        break;
    case D3DFMT_L6V5U5:
        v = ToSnorm(t.r, 0, 5) | ToSnorm(t.g, 5, 5) | ToUnorm(t.b, 10, 6);
        break;
    case D3DFMT_X8L8V8U8:
        v = ToSnorm(t.r, 0, 8) | ToSnorm(t.g, 8, 8) | ToUnorm(t.b, 16, 8);
        break;
    case D3DFMT_Q8W8V8U8:
        v = ToSnorm(t.r, 0, 8) | ToSnorm(t.g, 8, 8) | ToSnorm(t.b, 16, 8) | ToSnorm(t.a, 24, 8);
        break;
    case D3DFMT_R16F:
        v = FloatToHalf(t.r);
        break;
    case D3DFMT_R32F:
        // Float formats copy straight to the destination and return, bypassing the clamping and
        // the 4-byte limit of Store.
        std::memcpy(d, &t.r, 4);
        return;
    case D3DFMT_A16B16G16R16F: {
        const std::uint16_t h[4] = {FloatToHalf(t.r), FloatToHalf(t.g), FloatToHalf(t.b),
                                    FloatToHalf(t.a)};
        std::memcpy(d, h, 8);
        return;
    }
    case D3DFMT_A32B32G32R32F:
        std::memcpy(d, &t, 16);
        return;
    // An unhandled format leaves the destination untouched.
    default:
        return;
    }
    Store(d, v, size);
}

} // namespace Platform::D3DXTex
