// The Direct3D-format-to-OpenGL table and the CPU conversions of the formats
// OpenGL cannot take as they are. Direct3D reads missing colour channels of
// float and two-channel formats as 1 and luminance as grey, hence the swizzles.
#include "Direct3D/GL/GLFormats.h"

#include <algorithm>

namespace Platform::D3D9::GL {

namespace {

// Maps a D3DFORMAT to a TextureFormat through one switch, whose cases use small builders that set
// only the fields differing from the defaults. When an entry's convert is not None, the pixels
// have to pass through ConvertPixels first, and the entry's format and type then describe the
// converted bytes rather than the Direct3D memory. The two halves must therefore agree: a
// conversion that writes signed bytes is paired with GL_BYTE and a signed internal format. No
// state is kept between calls.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

// The swizzle names, for red, green, blue and alpha in turn, the stored channel or constant a
// shader reads there: {R, R, R, ONE} makes a one-channel texture grey and opaque.
TextureFormat Plain(GLenum internal, GLenum format, GLenum type,
                    std::array<GLint, 4> swizzle = {R, G, B, A}) {
    TextureFormat f;
    f.internal = internal;
    f.format = format;
    f.type = type;
    f.swizzle = swizzle;
    return f;
}

// The format and type stay 0, because a compressed upload names only the internal format, and the
// swizzle keeps its identity default.
TextureFormat Compressed(GLenum internal) {
    TextureFormat f;
    f.internal = internal;
    f.compressed = true;
    return f;
}

// The upload format is fixed to GL_RGBA since ConvertPixels writes four bytes per pixel, red
// first. The type has to match the signedness of those bytes.
TextureFormat Converted(Convert convert, GLenum internal, GLenum type,
                        std::array<GLint, 4> swizzle = {R, G, B, A}) {
    TextureFormat f = Plain(internal, GL_RGBA, type, swizzle);
    f.convert = convert;
    return f;
}

TextureFormat Depth(GLenum internal, GLenum format, GLenum type, bool stencil) {
    TextureFormat f = Plain(internal, format, type);
    f.depth = true;
    f.stencil = stencil;
    return f;
}

// Scales a field of the given width so that its maximum becomes exactly 255, rounding down: with 4
// bits, 15 gives 255 and 8 gives 136. The value must already be masked to its width, or the cast
// to BYTE wraps.
BYTE Expand(unsigned value, unsigned bits) {
    return static_cast<BYTE>(value * 255u / ((1u << bits) - 1u));
}

} // namespace

TextureFormat LookUpFormat(D3DFORMAT format) {
    // Reads each pixel as one 32-bit word with the first component in the lowest bits. Combined
    // with GL_BGRA that puts blue lowest and alpha highest, which is the A8R8G8B8 word.
    const GLenum bgra8 = GL_UNSIGNED_INT_8_8_8_8_REV;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return Plain(GL_RGBA8, GL_BGRA, bgra8);
    // The X byte can hold anything, so the swizzle replaces alpha with 1 instead of reading it.
    // The other X formats below do the same.
    case D3DFMT_X8R8G8B8:
        return Plain(GL_RGBA8, GL_BGRA, bgra8, {R, G, B, ONE});
    case D3DFMT_A8B8G8R8:
        return Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case D3DFMT_X8B8G8R8:
        return Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE});
    case D3DFMT_R8G8B8:
        return Plain(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE);
    case D3DFMT_R5G6B5:
        return Plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case D3DFMT_A1R5G5B5:
        return Plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
    case D3DFMT_X1R5G5B5:
        return Plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE});
    case D3DFMT_A4R4G4B4:
        return Plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
    case D3DFMT_X4R4G4B4:
        return Plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE});
    case D3DFMT_A2B10G10R10:
        return Plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    case D3DFMT_A2R10G10B10:
        return Plain(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV);
    case D3DFMT_G16R16:
        return Plain(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE});
    case D3DFMT_A16B16G16R16:
        return Plain(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
    case D3DFMT_A8:
        return Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R});
    case D3DFMT_L8:
        return Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE});
    case D3DFMT_L16:
        return Plain(GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE});
    // Luminance is the first byte in memory and so arrives in red, alpha is the second and arrives
    // in green; the swizzle spreads them out again.
    case D3DFMT_A8L8:
        return Plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G});
    case D3DFMT_V8U8:
        return Plain(GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, ONE, ONE});
    case D3DFMT_Q8W8V8U8:
        return Plain(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    case D3DFMT_V16U16:
        return Plain(GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, ONE, ONE});
    case D3DFMT_R16F:
        return Plain(GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE});
    case D3DFMT_G16R16F:
        return Plain(GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE});
    case D3DFMT_A16B16G16R16F:
        return Plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    case D3DFMT_R32F:
        return Plain(GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE});
    case D3DFMT_G32R32F:
        return Plain(GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE});
    case D3DFMT_A32B32G32R32F:
        return Plain(GL_RGBA32F, GL_RGBA, GL_FLOAT);
    // The RGBA variant keeps the transparent texels that DXT1 blocks can encode; the RGB one would
    // read them as opaque.
    case D3DFMT_DXT1:
        return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    // DXT2 and DXT3 share one block layout and differ only in whether colour is premultiplied by
    // alpha, which sampling does not see. DXT4 and DXT5 pair up the same way.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    case D3DFMT_P8:
        return Converted(Convert::Palette, GL_RGBA8, GL_UNSIGNED_BYTE);
    case D3DFMT_A8P8:
        return Converted(Convert::PaletteAlpha, GL_RGBA8, GL_UNSIGNED_BYTE);
    case D3DFMT_A4L4:
        return Converted(Convert::A4L4, GL_RGBA8, GL_UNSIGNED_BYTE);
    case D3DFMT_R3G3B2:
        return Converted(Convert::R3G3B2, GL_RGBA8, GL_UNSIGNED_BYTE);
    case D3DFMT_A8R3G3B2:
        return Converted(Convert::A8R3G3B2, GL_RGBA8, GL_UNSIGNED_BYTE);
    // U and V can be negative, so the target is signed; luminance travels in blue.
    case D3DFMT_L6V5U5:
        return Converted(Convert::L6V5U5, GL_RGBA8_SNORM, GL_BYTE, {R, G, B, ONE});
    case D3DFMT_X8L8V8U8:
        return Converted(Convert::X8L8V8U8, GL_RGBA8_SNORM, GL_BYTE, {R, G, B, ONE});
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return Depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
    case D3DFMT_D32:
        return Depth(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
    case D3DFMT_D32F_LOCKABLE:
        return Depth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false);
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
    case D3DFMT_D24FS8:
        // Direct3D's D24S8 word (depth above, stencil in the low byte) is GL's 24_8.
        return Depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);
    default:
        return TextureFormat{};
    }
}

// Source pixels are read tightly packed at 1, 2 or 4 bytes each, depending on the conversion, so
// padded rows need one call per row. The destination needs 4 * count bytes. Palette and
// PaletteAlpha both index the palette with a full byte, so either one needs all 256 entries.
void ConvertPixels(Convert convert, const BYTE* source, BYTE* dest, size_t count,
                   const PALETTEENTRY* palette) {
    for (size_t i = 0; i < count; ++i, dest += 4) {
        switch (convert) {
        case Convert::Palette: {
            const PALETTEENTRY& e = palette[source[i]];
            // Direct3D keeps a palette entry's alpha in peFlags. In the A8P8 case below, the
            // pixel's own second byte is used instead.
            dest[0] = e.peRed, dest[1] = e.peGreen, dest[2] = e.peBlue, dest[3] = e.peFlags;
            break;
        }
        case Convert::PaletteAlpha: {
            const PALETTEENTRY& e = palette[source[2 * i]];
            dest[0] = e.peRed, dest[1] = e.peGreen, dest[2] = e.peBlue, dest[3] = source[2 * i + 1];
            break;
        }
        case Convert::A4L4: {
            const BYTE v = source[i];
            // Luminance is the low nibble and alpha the high one: 0x8F becomes grey 255 with alpha
            // 136.
            dest[0] = dest[1] = dest[2] = Expand(v & 15u, 4);
            dest[3] = Expand(v >> 4, 4);
            break;
        }
        case Convert::R3G3B2: {
            const BYTE v = source[i];
            // Red has the top three bits, green the next three and blue the low two: 0xB5 splits
            // into 5, 5 and 1, giving 182, 182 and 85.
            dest[0] = Expand(v >> 5, 3), dest[1] = Expand((v >> 2) & 7u, 3);
            dest[2] = Expand(v & 3u, 2), dest[3] = 255;
            break;
        }
        case Convert::A8R3G3B2: {
            const BYTE v = source[2 * i];
            dest[0] = Expand(v >> 5, 3), dest[1] = Expand((v >> 2) & 7u, 3);
            dest[2] = Expand(v & 3u, 2), dest[3] = source[2 * i + 1];
            break;
        }
        case Convert::L6V5U5: {
            // The low byte comes first in memory. U is bits 0 to 4, V bits 5 to 9 and L bits 10 to
            // 15.
            const unsigned v = source[2 * i] | (source[2 * i + 1] << 8);
            // U and V are signed 5-bit, L unsigned 6-bit (held at half scale).
            // -16 is the most negative value: it reads as -1, not past it.
            auto signed5 = [](unsigned x) {
                // Sign-extends five bits: 16 becomes -16 and 31 becomes -1. Scaling by 127 / 15
                // then maps 15 to 127, while -16 would give -135 and is held at -127.
                const int value = static_cast<int>(x & 16u ? x - 32u : x);
                return static_cast<BYTE>(
                    static_cast<signed char>(std::max(-127, value * 127 / 15)));
            };
            dest[0] = signed5(v & 31u);
            dest[1] = signed5((v >> 5) & 31u);
            dest[2] = static_cast<BYTE>(((v >> 10) & 63u) * 127 / 63);
            dest[3] = 127;
            break;
        }
        case Convert::X8L8V8U8: {
            const BYTE* p = source + 4 * i;
            dest[0] = p[0], dest[1] = p[1];
            // Halving brings luminance 255 down to 127, the largest signed byte; without it values
            // from 128 up would read as negative. U and V are already signed bytes and are copied
            // unchanged.
            dest[2] = static_cast<BYTE>(p[2] >> 1), dest[3] = 127;
            break;
        }
        // Writes nothing, so the destination keeps what it held.
        case Convert::None:
            break;
        }
    }
}

} // namespace Platform::D3D9::GL
