// ZKRay (first form): construction from points and from a screen pixel, and
// the ray-triangle test used by triangle picking.
#include "Models/Collision/ZK_Ray.h"

#include "Core/Engine/ZK_Engine.h"

#include <algorithm>
#include <cmath>

namespace Zelkor {

namespace {

constexpr float kPickDepth = 65535.0f;

float Component(const D3DXVECTOR3& v, int axis) {
    return (&v.x)[axis];
}

D3DXVECTOR3 TransformedPosition(const ZK_VERTEX* v) {
    return {v->Data->cx, v->Data->cy, v->Data->z};
}

} // namespace

int ZKRay::FromPoints(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1) {
    Origin = p0;
    End = p1;
    Direction = p1 - p0;
    const float length = D3DXVec3Length(&Direction);
    if (length == 0.0f)
        return 0;
    Direction /= length;
    Length = length;
    return 1;
}

void ZKRay::FromScreenCoordinates(int x, int y) {
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (!viewport || viewport->HalfWidth == 0.0f || viewport->HalfHeight == 0.0f)
        return;
    const D3DXVECTOR3 farPoint(kPickDepth * (float(x) - viewport->CenterX) / viewport->HalfWidth,
                               kPickDepth * (viewport->CenterY - float(y)) / viewport->HalfHeight,
                               kPickDepth);
    FromPoints({0, 0, 0}, farPoint);
}

int ZKRay::IntersectsTriangle(const ZK_VERTEX* v0, const ZK_VERTEX* v1, const ZK_VERTEX* v2,
                              float* t) const {
    const D3DXVECTOR3 p0 = TransformedPosition(v0);
    D3DXVECTOR3 e1 = TransformedPosition(v1) - p0;
    D3DXVECTOR3 e2 = TransformedPosition(v2) - p0;

    // The plane through the corners, n . x = d, built on edges scaled by the
    // longer one so that tiny triangles keep a usable cross product.
    const float l1 = D3DXVec3Length(&e1), l2 = D3DXVec3Length(&e2);
    if (l1 == 0.0f || l2 == 0.0f)
        return 0;
    const float scale = 1.0f / std::max(l1, l2);
    const D3DXVECTOR3 s1 = e1 * scale, s2 = e2 * scale;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &s1, &s2);
    const float ln = D3DXVec3Length(&n);
    if (ln == 0.0f)
        return 0;
    n /= ln;
    const float d = D3DXVec3Dot(&p0, &n);

    const float denom = D3DXVec3Dot(&n, &Direction);
    if (denom == 0.0f)
        return 0;
    const float along = (d - D3DXVec3Dot(&n, &Origin)) / denom;
    *t = along;
    if (along < 0.0f || along > Length)
        return 0;
    const D3DXVECTOR3 w = Origin + Direction * along - p0;

    // Solve on the two axes other than the normal's largest.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const int dropped = (az > ax && az > ay) ? 2 : (ay > ax ? 1 : 0);
    const int i = (dropped + 1) % 3, j = (dropped + 2) % 3;
    const float e1i = Component(e1, i), e1j = Component(e1, j);
    const float e2i = Component(e2, i), e2j = Component(e2, j);
    const float wi = Component(w, i), wj = Component(w, j);
    float b, c;
    if (e1i != 0.0f) {
        c = (e1i * wj - wi * e1j) / (e1i * e2j - e1j * e2i);
        if (!(c >= 0.0f && c <= 1.0f))
            return 0;
        b = (wi - e2i * c) / e1i;
    } else {
        c = wi / e2i;
        if (!(c >= 0.0f && c <= 1.0f))
            return 0;
        b = (wj - e2j * c) / e1j;
    }
    if (!(b >= 0.0f))
        return 0;
    return b + c <= 1.0f ? 1 : 0;
}

} // namespace Zelkor
