// Vertices of the software clip-and-stage pipeline: a segment's vertex, its
// transformed data, the staged form with eight texture sets and the queued
// transparent triangle.
#pragma once

#include <cstdint>

namespace Zelkor {

class ZKMaterial;

struct ZK_VERTEX_DATA {
    float sx, sy;  // screen position
    float z;       // camera-space z, the depth for fog and sorting
    float r, g, b; // 0 to 255
    std::uint16_t State;
    std::uint16_t Outcode;
    float a; // 0 to 255
    float rhw;
    float u, v;
    float rhw2;
    float cx, cy; // camera-space x and y
};

struct ZK_VERTEX_DATA_STAGED {
    ZK_VERTEX_DATA Data;
    float Stages[8][2];
};

struct ZK_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    ZK_VERTEX_DATA* Data;
    float nx2, ny2, nz2;
};

// One queued transparent triangle: a single-stage triangle fills only the
// leading ZK_VERTEX_DATA of each slot.
struct D3DRENDERSTRUCT {
    ZK_VERTEX_DATA_STAGED Vertices[3];
    ZKMaterial* Material;
};

// Outcode bits: set means outside that plane; 128 marks a vertex made by clipping.
enum : std::uint16_t {
    ZK_CLIP_FAR = 1,
    ZK_CLIP_BOTTOM = 2,
    ZK_CLIP_TOP = 4,
    ZK_CLIP_LEFT = 8,
    ZK_CLIP_RIGHT = 16,
    ZK_CLIP_NEAR = 32,
    ZK_CLIP_NEW = 128,
};

} // namespace Zelkor
