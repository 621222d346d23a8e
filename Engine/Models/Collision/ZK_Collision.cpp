// The collision object's box and radius tests.
#include "Models/Collision/ZK_Collision.h"

#include <algorithm>
#include <cmath>

#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"

namespace Zelkor {

namespace {

// Touching counts as colliding.
bool WithinCube(const D3DXVECTOR3& difference, float r) {
    // The corners of the cube reach past the sphere: with r 10 a difference of (9, 9, 9) passes,
    // although its length is about 15.6.
    return -r <= difference.x && difference.x <= r && -r <= difference.y && difference.y <= r &&
           -r <= difference.z && difference.z <= r;
}

float ObjectRadius(const ZKEntity& entity) {
    return entity.Object ? entity.Object->BoundingSphere.Radius : 0.0f;
}

} // namespace

void ZKCollision::MergeBoxes(const ZKBoxExtent& first, const ZKBoxExtent& second,
                             ZKBoxExtent& result) const {
    for (int axis = 0; axis < 3; ++axis) {
        // Both boxes are read for this axis before result is written, so result may be one of the
        // inputs. Centre 0 with extent 1 and centre 10 with extent 2 span -1 to 12, giving extent
        // 6.5 and centre 5.5.
        const float c1 = (&first.Center.x)[axis], e1 = (&first.Extent.x)[axis];
        const float c2 = (&second.Center.x)[axis], e2 = (&second.Extent.x)[axis];
        const float low = std::min(c1 - e1, c2 - e2);
        const float high = std::max(c1 + e1, c2 + e2);
        const float extent = (high - low) * 0.5f;
        (&result.Extent.x)[axis] = extent;
        (&result.Center.x)[axis] = low + extent;
    }
}

bool ZKCollision::BoxesOverlap(const ZKBoxExtent& first, const ZKBoxExtent& second) const {
    for (int axis = 0; axis < 3; ++axis) {
        const float distance = std::fabs((&first.Center.x)[axis] - (&second.Center.x)[axis]);
        // Written as a negated "less than" so that a NaN in either box ends as no overlap.
        if (!(distance < (&first.Extent.x)[axis] + (&second.Extent.x)[axis]))
            return false;
    }
    return true;
}

bool ZKCollision::SegmentCollideRadius(const ZKSegment& first, const ZKSegment& second) const {
    // Both the radii and the centres are the transformed ones, so the two segments must have been
    // transformed into the same space before this call.
    const float r =
        first.BoundingSphere.TransformedRadius[0] + second.BoundingSphere.TransformedRadius[0];
    const D3DXVECTOR4& a = first.BoundingSphere.TransformedCenter;
    const D3DXVECTOR4& b = second.BoundingSphere.TransformedCenter;
    return WithinCube({a.x - b.x, a.y - b.y, a.z - b.z}, r);
}

bool ZKCollision::EntityCollideRadius(const ZKEntity& first, const ZKEntity& second) const {
    const float r = ObjectRadius(first) + ObjectRadius(second);
    return WithinCube(first.Transformation.Position - second.Transformation.Position, r);
}

bool ZKCollision::SphereInEntity(const ZKEntity& entity, const D3DXVECTOR3& location,
                                 float radius) const {
    // The same cube test as between two entities, with the given location and radius standing in
    // for the second one.
    return WithinCube(entity.Transformation.Position - location, ObjectRadius(entity) + radius);
}

} // namespace Zelkor
