// ZKPlane operations (first form).
#include "Models/Collision/ZK_Plane.h"

namespace Zelkor {

void ZKPlane::Normalize() {
    D3DXPLANE p(a, b, c, d);
    D3DXPlaneNormalize(&p, &p);
    a = p.a;
    b = p.b;
    c = p.c;
    d = p.d;
}

ZKHalfspace ZKPlane::ClassifyPoint(const D3DXVECTOR3& point) const {
    const float value = a * point.x + b * point.y + c * point.z + d;
    if (value < 0.0f)
        return ZK_NEGATIVE;
    if (value > 0.0f)
        return ZK_POSITIVE;
    return ZK_ON_PLANE;
}

float ZKPlane::DistanceFromPoint4(const D3DXVECTOR4& point) const {
    return a * point.x + b * point.y + c * point.z + d;
}

} // namespace Zelkor
