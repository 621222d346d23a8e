// ZKPlane operations, the convex polytope and ZKObject::CreatePolytope, which
// builds a polytope from one segment's faces.
#include "Models/Collision/ZK_Plane.h"

#include <algorithm>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"

namespace Zelkor {

// Builds planes from triangles and gathers them into convex bodies. A three-point plane stores d =
// n . p0, while the distance, classification and normalizing methods add d, so a plane made here
// must not be handed to those methods as it stands. CreatePolytope turns each complete face of a
// segment into such a plane, drops near duplicates through FindPlaneInList and gives the rest to
// the polytope, whose destructor deletes them.
ZKPlane::ZKPlane(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) {
    D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
    const float l1 = D3DXVec3Length(&e1), l2 = D3DXVec3Length(&e2);
    // Returning early leaves the member defaults, so a degenerate triangle yields the zero plane
    // instead of a division by zero.
    if (l1 == 0.0f || l2 == 0.0f)
        return;
    // Edges scaled by the longer one, so tiny triangles keep a usable cross product.
    const float scale = 1.0f / std::max(l1, l2);
    e1 *= scale;
    e2 *= scale;
    D3DXVECTOR3 n;
    ZK.Math.CrossProduct(n, e1, e2);
    const float ln = D3DXVec3Length(&n);
    if (ln == 0.0f)
        return;
    n /= ln;
    a = n.x;
    b = n.y;
    c = n.z;
    // For a triangle in the plane z = 5 with n = (0, 0, 1), d is 5, not -5.
    d = D3DXVec3Dot(&p0, &n);
}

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

float ZKPlane::DistanceFromPoint(const D3DXVECTOR3& point) const {
    return a * point.x + b * point.y + c * point.z + d;
}

float ZKPlane::DistanceFromPoint4(const D3DXVECTOR4& point) const {
    return a * point.x + b * point.y + c * point.z + d;
}

ZKPolytope::~ZKPolytope() {
    for (ZKPlane* plane : Planes)
        delete plane;
}

int ZKPolytope::FindPlaneInList(const ZKPlane& plane) const {
    constexpr float kTolerance = 0.001f;
    // The sign counts: the same triangle wound the other way has all four values negated and is
    // kept as a separate plane.
    for (const ZKPlane* p : Planes)
        if (std::fabs(p->d - plane.d) < kTolerance && std::fabs(p->a - plane.a) < kTolerance &&
            std::fabs(p->b - plane.b) < kTolerance && std::fabs(p->c - plane.c) < kTolerance)
            return 1;
    return -1;
}

ZKPolytope* ZKObject::CreatePolytope(int segmentIndex) {
    // An index that names no segment gives no polytope rather than a wild read.
    if (segmentIndex < 0 || segmentIndex >= GetNumSegments())
        return nullptr;
    const ZKSegment* segment = Segments[std::size_t(segmentIndex)];
    auto* polytope = new ZKPolytope;
    for (int f = 0; segment->Faces && f < segment->NumFaces; ++f) {
        const ZK_FACE& face = segment->Faces[f];
        D3DXVECTOR3 p[3];
        bool complete = true;
        for (int k = 0; k < 3; ++k) {
            const ZK_VERTEX* v = face.Vertices[k];
            if (!v || !v->Data) {
                complete = false;
                break;
            }
            p[k] = {v->Data->cx, v->Data->cy, v->Data->z};
        }
        // A face with a missing vertex or missing vertex data is skipped whole, since a plane
        // needs all three points.
        if (!complete)
            continue;
        // A degenerate face gives the zero plane, which the half-space test reports as inside at
        // both ends, so it cannot turn a hit into a miss.
        auto* plane = new ZKPlane(p[0], p[1], p[2]);
        if (polytope->FindPlaneInList(*plane) == 1)
            delete plane;
        else
            polytope->AddPlane(plane);
    }
    return polytope;
}

} // namespace Zelkor
