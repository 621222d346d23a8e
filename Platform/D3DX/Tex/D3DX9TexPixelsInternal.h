// Reading and writing single texels of the uncompressed formats D3DX processes,
// as four floats (red, green, blue, alpha; signed formats put U, V, W, Q in
// red, green, blue, alpha; luminance in all three colour channels).
#pragma once

#include "Direct3D/D3D9.h"

namespace Platform::D3DXTex {

struct Texel {
    float r, g, b, a;
};

// Bytes a texel takes; 0 when the format is not handled.
UINT TexelSize(D3DFORMAT format);
Texel ReadTexel(D3DFORMAT format, const BYTE* source);
void WriteTexel(D3DFORMAT format, const Texel& texel, BYTE* destination);

} // namespace Platform::D3DXTex
