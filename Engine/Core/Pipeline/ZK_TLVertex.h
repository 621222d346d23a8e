// Pre-transformed, pre-lit vertices of the software pipeline's draw buffers:
// screen position, depth, rhw, diffuse and specular (vertex fog in its alpha)
// and one to eight texture-coordinate sets.
#pragma once

#include <cstdint>

namespace Zelkor {

struct D3DTLVERTEX_1 {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(D3DTLVERTEX_1) == 32);

// The vertex with n texture sets; D3DTLVERTEX_1 is its one-set form.
template <int N> struct D3DTLVERTEX_N {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float Tex[N][2];
};
using D3DTLVERTEX_2 = D3DTLVERTEX_N<2>;
using D3DTLVERTEX_3 = D3DTLVERTEX_N<3>;
using D3DTLVERTEX_4 = D3DTLVERTEX_N<4>;
using D3DTLVERTEX_5 = D3DTLVERTEX_N<5>;
using D3DTLVERTEX_6 = D3DTLVERTEX_N<6>;
using D3DTLVERTEX_7 = D3DTLVERTEX_N<7>;
using D3DTLVERTEX_8 = D3DTLVERTEX_N<8>;
static_assert(sizeof(D3DTLVERTEX_N<1>) == 32 && sizeof(D3DTLVERTEX_8) == 88);

// Size in bytes and flexible-vertex-format code of the vertex with n sets
// (position with rhw, diffuse, specular, n texture sets).
constexpr int TLVertexSize(int sets) {
    return 24 + 8 * sets;
}
constexpr std::uint32_t TLVertexFormat(int sets) {
    return 0x1C4u + 0x100u * static_cast<std::uint32_t>(sets - 1);
}

// Room for the three vertices of one triangle of every set count 1 to 8, as
// the multi-stage draws use it: row n - 1 holds the triangle with n sets.
constexpr int TLStageTriangleFloats = 3 * TLVertexSize(8) / 4;

} // namespace Zelkor
