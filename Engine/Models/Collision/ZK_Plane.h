// ZKPlane and ZKPolytope: the plane every cull and ray test uses, and a convex
// body made of planes. One type, two readings of its four floats: the
// distance operations, ClassifyPoint and Normalize read a x + b y + c z + d = 0
// (the frustum's planes), while a plane built from three points holds
// d = n . p0, the plane n . x = d that the ray tests (ZK_Ray.h) read.
#pragma once

#include <vector>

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
    // The plane n . x = d through three points, n by the right-hand rule over
    // p0, p1, p2; the zero plane when two points coincide or all lie on a line.
    ZKPlane(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2);

    // Divides all four by the length of (a, b, c), as D3DXPlaneNormalize.
    void Normalize();
    ZKHalfspace ClassifyPoint(const D3DXVECTOR3& point) const;
    // a x + b y + c z + d.
    float DistanceFromPoint(const D3DXVECTOR3& point) const;
    // The same; the point's w is ignored.
    float DistanceFromPoint4(const D3DXVECTOR4& point) const;

    float a = 0, b = 0, c = 0, d = 0;
};

// A convex body: the planes (n . x = d form) it owns.
class ZKPolytope {
public:
    ZKPolytope() = default;
    ~ZKPolytope();
    ZKPolytope(const ZKPolytope&) = delete;
    ZKPolytope& operator=(const ZKPolytope&) = delete;

    int GetNumPlanes() const { return int(Planes.size()); }
    // 1 when a plane of the list equals this one within 0.001 in each of its
    // four values, else -1.
    int FindPlaneInList(const ZKPlane& plane) const;
    // Takes ownership.
    void AddPlane(ZKPlane* plane) { Planes.push_back(plane); }

    std::vector<ZKPlane*> Planes;
};

} // namespace Zelkor
