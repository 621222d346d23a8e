// Bounding volumes: the axis-aligned box with its corners, transformed corners
// and edge table, and the sphere. Owners fill them; the camera's frustum
// (ZK_Frustum.h) tests their transformed forms.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

#include <cstdint>

namespace Zelkor {

class ZKBoundingBox {
public:
    // Corner numbering: 0 (min,min,min) 1 (max,min,min) 2 (max,max,min)
    // 3 (min,max,min) 4 (min,min,max) 5 (max,min,max) 6 (max,max,max) 7 (min,max,max).
    static constexpr int EdgeTable[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {3, 7}, {2, 6},
                                             {1, 5}, {0, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    // The strip that RenderTransformed draws: passes every edge (three twice).
    static constexpr int StripOrder[16] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4, 5, 1, 2, 6, 7, 3};

    ZKBoundingBox();
    // Copies re-point the edges at their own corners.
    ZKBoundingBox(const ZKBoundingBox& other);
    ZKBoundingBox& operator=(const ZKBoundingBox& other);

    void UpdateEdges();
    // Half the length of the diagonal Max - Min.
    float CalculateRadius() const;
    // Flag 0: corners as points by m into TransformedCorners (all four components),
    // outcodes untouched. Otherwise m is object-to-camera space: x, y, z only, and
    // outcodes against the current camera (32 alone when nearer than NearClip).
    // Counts are clamped to 0..8.
    void Transform(std::int32_t* outcodes, int count, const D3DXMATRIX& m, int flag);
    // Draws the transformed (world-space) box as a line strip in the 2D colour.
    void RenderTransformed();

    D3DXVECTOR3 Corners[8];
    float Unused[3] = {};
    D3DXVECTOR3 Max;
    D3DXVECTOR3 Min;
    D3DXVECTOR4 TransformedCorners[8];
    D3DXVECTOR3* Edges[12][2];
    D3DXVECTOR4* TransformedEdges[12][2];
};

class ZKBoundingSphere {
public:
    ZKBoundingSphere() = default;

    // Center as a point by m; radius times the largest of M11, M22, M33 and 1.
    void Transform(D3DXMATRIX m);

    D3DXVECTOR3 Center{0, 0, 0};
    float Radius = 0;
    float Unused[2] = {};
    D3DXVECTOR4 TransformedCenter{0, 0, 0, 0};
    float TransformedRadius[4] = {};
};

} // namespace Zelkor
