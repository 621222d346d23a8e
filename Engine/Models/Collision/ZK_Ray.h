// ZKRay: a segment-shaped ray (origin, end, unit direction, length) for
// picking and for tests against planes, boxes, spheres, triangles,
// half-spaces and polytopes. Planes are read as n . x = d (ZK_Plane.h).
// The box, half-space and polytope tests return a code: 0 miss, 1 the segment
// enters and leaves between its ends, 3 the origin inside (bit 1), 5 the end
// inside (bit 2), 15 both inside.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

struct ZK_VERTEX;
class ZKBox;
class ZKPlane;
class ZKPolytope;

enum : int {
    ZK_RAY_MISS = 0,
    ZK_RAY_CROSSES = 1,
    ZK_RAY_ORIGIN_INSIDE = 3,
    ZK_RAY_END_INSIDE = 5,
    ZK_RAY_INSIDE = 15,
};

class ZKRay {
public:
    ZKRay() = default;

    // Origin = p0, End = p1, Direction = unit (p1 - p0), Length = |p1 - p0|; a
    // zero-length segment returns 0 with a zero direction and Length unchanged.
    int FromPoints(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1);
    // From the camera-space origin through pixel (x, y) of the current viewport
    // to depth 65535. Without a current viewport the ray is left as it is.
    void FromScreenCoordinates(int x, int y);
    // `ray` (which may be this one) becomes this ray cut at t.
    void Clip(ZKRay& ray, float t) const;
    // t = where the line meets the plane (unchanged when parallel); 1 when
    // 0 <= t <= Length.
    int IntersectsPlane(const ZKPlane& plane, float& t) const;
    // Slab test; t = the distance at which the segment enters the box.
    int IntersectsBox(const ZKBox& box, float& t) const;
    // 1 with the first crossing in front of the origin (the exit when the
    // origin is inside); the length is not consulted.
    int IntersectsSphere(const D3DXVECTOR3& centre, float radius, float& t) const;
    // 1 when the ray meets the triangle of the vertices' transformed positions
    // within its length (t = distance along the ray), else 0. Two-sided; edges count.
    int IntersectsTriangle(const ZK_VERTEX* v0, const ZK_VERTEX* v1, const ZK_VERTEX* v2,
                           float* t) const;
    // The half-space n . x <= d.
    int IntersectsHalfSpace(const ZKPlane& plane, float& distance) const;
    // The AND of the half-space codes of every plane; mask gets bit i (at most
    // 31) for each plane i that the segment enters.
    int IntersectsPolytope(const ZKPolytope& polytope, float& distance, int& mask) const;

    D3DXVECTOR3 Origin{0, 0, 0};
    D3DXVECTOR3 End{0, 0, 0};
    D3DXVECTOR3 Direction{0, 0, 0};
    float Length = 0;
};

} // namespace Zelkor
