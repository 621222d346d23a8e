// Line lists: a fixed number of coloured line vertices, 3D points
// drawn through their own world matrix or 2D screen points, drawn as one
// connected strip with the states set here (no material, no render method).
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKLineList {
public:
    // A 3D list of `count` points (world) or a 2D list of screen points, all at
    // the origin with colour 0.
    ZKLineList(long count, bool world);
    ~ZKLineList();
    ZKLineList(const ZKLineList&) = delete;
    ZKLineList& operator=(const ZKLineList&) = delete;

    // Alpha 255 with these components, written into every vertex.
    void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Indices at or past the count (or below 0) are ignored.
    void SetVertex(long index, long x, long y);
    void SetVertex(long index, const D3DXVECTOR3* position);
    void SetMatrix(const D3DXMATRIX& matrix) { Matrix = matrix; }
    // The vertices as one strip of count - 1 segments.
    void Render();
    // Separate lines from the vertex pairs 0-1, 2-3, ... (count / 2 of them),
    // with depth test and depth writes left as they are.
    void RenderList();

    struct ScreenVertex {
        float x, y, z, rhw;
        std::uint32_t color;
    };
    struct WorldVertex {
        float x, y, z;
        std::uint32_t color;
    };

    std::uint32_t Color = 0; // ARGB
    std::uint32_t FVF = 0;
    ScreenVertex* ScreenVertices = nullptr;
    WorldVertex* WorldVertices = nullptr;
    D3DXMATRIX Matrix;
    std::int32_t NumVertices = 0;

private:
    void Draw(D3DPRIMITIVETYPE type, UINT lines, bool setDepth);
};

} // namespace Zelkor
