// ZKPlane (first form): a plane a x + b y + c z + d = 0 with the operations the
// frustum and the cameras use: normalisation, point classification and the
// signed value at a point.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

enum ZKHalfspace : int {
    ZK_NEGATIVE = -1,
    ZK_ON_PLANE = 0,
    ZK_POSITIVE = 1,
};

class ZKPlane {
public:
    ZKPlane() = default;
    ZKPlane(float pa, float pb, float pc, float pd) : a(pa), b(pb), c(pc), d(pd) {}

    // Divides all four by the length of (a, b, c), as D3DXPlaneNormalize.
    void Normalize();
    ZKHalfspace ClassifyPoint(const D3DXVECTOR3& point) const;
    // a x + b y + c z + d; the point's w is ignored.
    float DistanceFromPoint4(const D3DXVECTOR4& point) const;

    float a = 0, b = 0, c = 0, d = 0;
};

} // namespace Zelkor
