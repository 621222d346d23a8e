// Pre-transformed vertices of the software pipeline's draw buffer.
#pragma once

#include <cstdint>

namespace Zelkor {

struct D3DTLVERTEX_1 {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(D3DTLVERTEX_1) == 32);

} // namespace Zelkor
