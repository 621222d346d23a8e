// ZKRay: construction from points and from a screen pixel, clipping, and the
// tests against planes, boxes, spheres, triangles, half-spaces and polytopes.
#include "Models/Collision/ZK_Ray.h"

#include "Core/Engine/ZK_Engine.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Plane.h"

#include <algorithm>
#include <cmath>

namespace Zelkor {

namespace {

// Builds segments and finds where they meet planes and solids. Direction must be unit length and
// agree with Origin, End and Length, because some tests compare the end points while others
// measure along Direction; FromPoints and Clip keep the four in step. The triangle test first goes
// through the plane test, and the polytope test combines one half-space test per plane. Distances
// already written to an output can remain there when a test then reports a miss.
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
    // Direction is already the zero vector here, so callers must check the result before relying
    // on Length.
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
    // Screen y grows downward and camera y upward, hence the swapped subtraction. The pixel at the
    // viewport centre gives (0, 0, 65535).
    const D3DXVECTOR3 farPoint(kPickDepth * (float(x) - viewport->CenterX) / viewport->HalfWidth,
                               kPickDepth * (viewport->CenterY - float(y)) / viewport->HalfHeight,
                               kPickDepth);
    FromPoints({0, 0, 0}, farPoint);
}

void ZKRay::Clip(ZKRay& ray, float t) const {
    // The cut is computed from this ray's Origin and Direction, which stay untouched when both
    // rays are the same object.
    ray.End = Origin + Direction * t;
    if (&ray != this) {
        ray.Origin = Origin;
        ray.Direction = Direction;
    }
    ray.Length = t;
}

int ZKRay::IntersectsPlane(const ZKPlane& plane, float& t) const {
    const D3DXVECTOR3 n(plane.a, plane.b, plane.c);
    const float denom = D3DXVec3Dot(&n, &Direction);
    if (denom == 0.0f)
        return 0;
    // Solves n . (Origin + Direction * t) = d. The value is stored before the range check, so a
    // plane behind the origin leaves a negative t with result 0.
    t = (plane.d - D3DXVec3Dot(&n, &Origin)) / denom;
    return t >= 0.0f && t <= Length ? 1 : 0;
}

int ZKRay::IntersectsBox(const ZKBox& box, float& t) const {
    float tEnter = 0.0f, tExit = Length;
    // These carry over from axis to axis, which is harmless because the earlier values are already
    // folded into tEnter and tExit.
    float e = 0.0f, x = Length;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = Component(Origin, axis), p = Component(End, axis);
        const float lo = Component(box.Min, axis), hi = Component(box.Max, axis);
        const float q = Component(Direction, axis);
        if (o < lo) {
            if (p < lo)
                return ZK_RAY_MISS;
            // No zero division: o is below lo and p is not, so the segment moves along this axis.
            // From x = -2 to 8 against 0..5, e = 2 and x = 7.
            e = (lo - o) / q;
        } else if (p < lo) {
            x = (lo - o) / q;
        }
        if (o > hi) {
            if (p > hi)
                return ZK_RAY_MISS;
            e = (hi - o) / q;
        } else if (p > hi) {
            x = (hi - o) / q;
        }
        tEnter = std::max(tEnter, e);
        tExit = std::min(tExit, x);
    }
    if (tEnter > tExit)
        return ZK_RAY_MISS;
    t = tEnter;
    // The exact comparisons work because 0 and Length survive unless an end lies outside some
    // slab. Origin inside gives 1 | 2 = 3, end inside 1 | 4 = 5, both 15.
    return 1 | (tEnter == 0.0f ? 2 : 0) | (tExit == Length ? 4 : 0) |
           (tEnter == 0.0f && tExit == Length ? 8 : 0);
}

int ZKRay::IntersectsSphere(const D3DXVECTOR3& centre, float radius, float& t) const {
    const D3DXVECTOR3 w = Origin - centre;
    const float b = D3DXVec3Dot(&Direction, &w);
    // With the origin 5 before the centre of a unit sphere, b = -5 and disc = 25 - 24 = 1, so the
    // near crossing is at 5 - 1 = 4.
    const float disc = b * b - (D3DXVec3Dot(&w, &w) - radius * radius);
    if (disc < 0.0f)
        return 0;
    const float s = std::sqrt(disc);
    float along = -b - s;
    if (along <= 1e-6f) {
        along = s - b;
        if (along <= 1e-6f)
            return 0; // behind the origin
    }
    t = along;
    return 1;
}

int ZKRay::IntersectsHalfSpace(const ZKPlane& plane, float& distance) const {
    const D3DXVECTOR3 n(plane.a, plane.b, plane.c);
    const float atOrigin = D3DXVec3Dot(&n, &Origin);
    const bool originIn = atOrigin <= plane.d;
    const bool endIn = D3DXVec3Dot(&n, &End) <= plane.d;
    if (!originIn && !endIn)
        return ZK_RAY_MISS;
    if (originIn && endIn) {
        distance = Length;
        return ZK_RAY_INSIDE;
    }
    distance = std::fabs(atOrigin - plane.d);
    return originIn ? ZK_RAY_ORIGIN_INSIDE : ZK_RAY_END_INSIDE;
}

int ZKRay::IntersectsPolytope(const ZKPolytope& polytope, float& distance, int& mask) const {
    mask = 0;
    int result = ~0;
    float m = Length;
    for (int i = 0; i < polytope.GetNumPlanes(); ++i) {
        float di = 0.0f;
        const int code = IntersectsHalfSpace(*polytope.Planes[std::size_t(i)], di);
        // A code of 0 from one plane puts the whole segment outside and ends the loop. Codes 3 and
        // 5 combine to 1: neither end is inside all planes.
        result &= code;
        if (result == 0)
            break;
        // Bit 2 without bit 1 means the end is inside and the origin is not. Planes from index 31
        // on share bit 31.
        if ((code & 4) && !(code & 2))
            mask |= int(1u << std::min(i, 31));
        m = std::min(m, di);
    }
    distance = m;
    return result;
}

int ZKRay::IntersectsTriangle(const ZK_VERTEX* v0, const ZK_VERTEX* v1, const ZK_VERTEX* v2,
                              float* t) const {
    const D3DXVECTOR3 p0 = TransformedPosition(v0);
    const D3DXVECTOR3 p1 = TransformedPosition(v1), p2 = TransformedPosition(v2);
    const ZKPlane plane(p0, p1, p2);
    const D3DXVECTOR3 n(plane.a, plane.b, plane.c);
    if (n == D3DXVECTOR3(0, 0, 0))
        return 0;
    // The caller's value is read first because a parallel plane leaves it unchanged; *t must
    // therefore be initialized.
    float along = *t;
    const int hit = IntersectsPlane(plane, along);
    *t = along;
    if (!hit)
        return 0;
    const D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
    const D3DXVECTOR3 w = Origin + Direction * along - p0;

    // Solve on the two axes other than the normal's largest.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Dropping the largest normal axis keeps the projected triangle from collapsing to a line, so
    // the divisors below are not zero for a proper triangle.
    const int dropped = (az > ax && az > ay) ? 2 : (ay > ax ? 1 : 0);
    const int i = (dropped + 1) % 3, j = (dropped + 2) % 3;
    const float e1i = Component(e1, i), e1j = Component(e1, j);
    const float e2i = Component(e2, i), e2j = Component(e2, j);
    const float wi = Component(w, i), wj = Component(w, j);
    float b, c;
    if (e1i != 0.0f) {
        // Solves w = b * e1 + c * e2 by Cramer's rule. With e1 = (2, 0), e2 = (0, 2) and w = (1,
        // 0.5), c = 1 / 4 = 0.25 and b = 0.5, a hit.
        c = (e1i * wj - wi * e1j) / (e1i * e2j - e1j * e2i);
        if (!(c >= 0.0f && c <= 1.0f))
            return 0;
        b = (wi - e2i * c) / e1i;
    } else {
        // With e1i zero the first equation holds only c, and e2i and e1j must both be nonzero.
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
