// ZKRay (first form): a segment-shaped ray (origin, end, unit direction,
// length) as picking uses it: built through a screen pixel in the software
// pipeline's camera space and tested against a mesh triangle.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

struct ZK_VERTEX;

class ZKRay {
public:
    ZKRay() = default;

    // Origin = p0, End = p1, Direction = unit (p1 - p0), Length = |p1 - p0|; a
    // zero-length segment returns 0 with a zero direction and Length unchanged.
    int FromPoints(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1);
    // From the camera-space origin through pixel (x, y) of the current viewport
    // to depth 65535. Without a current viewport the ray is left as it is.
    void FromScreenCoordinates(int x, int y);
    // 1 when the ray meets the triangle of the vertices' transformed positions
    // within its length (t = distance along the ray), else 0.
    int IntersectsTriangle(const ZK_VERTEX* v0, const ZK_VERTEX* v1, const ZK_VERTEX* v2,
                           float* t) const;

    D3DXVECTOR3 Origin{0, 0, 0};
    D3DXVECTOR3 End{0, 0, 0};
    D3DXVECTOR3 Direction{0, 0, 0};
    float Length = 0;
};

} // namespace Zelkor
