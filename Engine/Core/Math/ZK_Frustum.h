// The view volume: six planes whose positive side is inside, filled by the
// camera, and the containment tests for points, spheres and boxes
// (0 outside, 1 inside, 2 partly inside or undecided).
#pragma once

#include "Core/Math/ZK_BoundingBox.h"
#include "Models/Collision/ZK_Plane.h"

namespace Zelkor {

class ZKFrustum {
public:
    enum : int { Outside = 0, Inside = 1, Partial = 2 };

    int ContainsPoint(const D3DXVECTOR3& point) const;
    // Tests TransformedCenter and TransformedRadius[0]; stops at the first plane
    // the sphere straddles.
    int ContainsBoundingSphere(const ZKBoundingSphere& sphere) const;
    // Tests TransformedCorners: 1 when a corner is inside, 0 when all corners are
    // behind one common plane, else 2.
    int ContainsBoundingBox(const ZKBoundingBox& box) const;

    ZKPlane Planes[6];
};

} // namespace Zelkor
