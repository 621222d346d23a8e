// How each Direct3D format is held in OpenGL: the internal format, the
// upload/readback format and type, the channel swizzle that makes missing
// channels read as Direct3D reads them, and CPU conversions for the formats
// OpenGL has no layout for (palettised, packed luminance and bump formats).
#pragma once

#include "Direct3D/D3D9.h"

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <vector>

namespace Platform::D3D9::GL {

enum class Convert {
    None,         // memory goes to OpenGL as it is
    Palette,      // P8 through the current palette to RGBA8
    PaletteAlpha, // A8P8: index, then alpha
    A4L4,         // to RGBA8
    R3G3B2,       // to RGBA8
    A8R3G3B2,     // two bytes: R3G3B2, then alpha; to RGBA8
    L6V5U5,       // to RGBA8 signed
    X8L8V8U8,     // to RGBA8 signed
};

struct TextureFormat {
    GLenum internal = 0; // 0: not representable
    GLenum format = 0;   // upload/readback format (unused for compressed)
    GLenum type = 0;
    std::array<GLint, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
    Convert convert = Convert::None;
    bool depth = false;
    bool stencil = false;
};

TextureFormat LookUpFormat(D3DFORMAT format);

// Converts `count` pixels of a converted format into the 4-byte pixels OpenGL
// receives. `palette` (256 entries) is needed for Convert::Palette only.
void ConvertPixels(Convert convert, const BYTE* source, BYTE* dest, size_t count,
                   const PALETTEENTRY* palette);

} // namespace Platform::D3D9::GL
