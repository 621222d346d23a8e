// Frustum containment tests, stopping at the first decisive plane or corner.
#include "Core/Math/ZK_Frustum.h"

#include <cmath>

namespace Zelkor {

int ZKFrustum::ContainsPoint(const D3DXVECTOR3& point) const {
    for (const auto& plane : Planes)
        if (plane.ClassifyPoint(point) == ZK_NEGATIVE)
            return Outside;
    return Inside;
}

// Partial comes back at the first straddled plane, so a later plane could still have shown the
// sphere wholly outside.
int ZKFrustum::ContainsBoundingSphere(const ZKBoundingSphere& sphere) const {
    const float r = sphere.TransformedRadius[0];
    for (const auto& plane : Planes) {
        const float d = plane.DistanceFromPoint4(sphere.TransformedCenter);
        if (d < -r)
            return Outside;
        if (std::fabs(d) < r)
            return Partial;
    }
    return Inside;
}

int ZKFrustum::ContainsBoundingBox(const ZKBoundingBox& box) const {
    // One bit per plane; the AND keeps the planes that every corner so far is behind. Masks 000011
    // and 000001 leave 000001.
    unsigned common = 0x3F;
    for (const auto& corner : box.TransformedCorners) {
        unsigned mask = 0;
        for (int p = 0; p < 6; ++p)
            if (Planes[p].DistanceFromPoint4(corner) < 0.0f)
                mask |= 1u << p;
        // One corner in front of all six planes settles it, so Inside does not promise that the
        // whole box is.
        if (mask == 0)
            return Inside;
        common &= mask;
    }
    return common ? Outside : Partial;
}

} // namespace Zelkor
