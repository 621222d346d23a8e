// Vertex records of the software pipeline: the mesh vertex (ZK_VERTEX), its
// transformed record (ZK_VERTEX_DATA) and the multi-stage form. The transform
// stage (ZKMath) writes them; the clipping pipeline and render methods read them.
#pragma once

#include <cstdint>

namespace Zelkor {

struct ZK_VERTEX_DATA;

// Plain record: its constructor leaves the members unset, as the mesh code fills them.
struct ZK_VERTEX {
    float x, y, z;        // object space
    float nx, ny, nz;     // object-space normal
    ZK_VERTEX_DATA* Data; // the vertex's transformed record
    float nx2, ny2, nz2;  // second normal (environment mapping, specular)
};

// Outcode bits of ZK_VERTEX_DATA::Flags; the clip order is near first.
enum : std::uint16_t {
    ZK_CLIP_FAR = 1,
    ZK_CLIP_BOTTOM = 2,
    ZK_CLIP_TOP = 4,
    ZK_CLIP_LEFT = 8,
    ZK_CLIP_RIGHT = 16,
    ZK_CLIP_NEAR = 32,
    ZK_CLIP_MADE = 128,  // made by clipping; screen position not yet computed
};

struct ZK_VERTEX_DATA {
    float sx, sy;         // screen position
    float z;              // camera-space z (depth for fog and sorting)
    float r, g, b;        // colour, 0..255
    std::uint16_t State;  // set to 0xFBFF by the transform stage
    std::uint16_t Flags;  // outcode bits above
    float a;              // alpha, 0..255
    float rhw;            // 1 / z
    float u, v;           // stage-0 texture coordinates (or the screen mapping)
    float rhw2;           // second copy of 1 / z
    float cx, cy;         // camera-space x, y
};

struct ZK_VERTEX_DATA_STAGED {
    ZK_VERTEX_DATA Vertex;
    float uv[8][2];  // stages 0..7; stage 0 repeats Vertex.u, Vertex.v
};

}  // namespace Zelkor
