// The engine's collision object (the engine member `Collision`): its planes
// and the quick overlap tests, which read none of its members. The radius
// tests compare each axis on its own, so they test a cube of half size r.
#pragma once

#include "D3DX/Math/D3DX9Math.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Plane.h"

namespace Zelkor {

class ZKOctTree;
class ZKEntity;
class ZKSegment;

class ZKCollision {
public:
    static constexpr int NumPlanes = 128;

    // Per axis the union of the two boxes' spans.
    void MergeBoxes(const ZKBoxExtent& first, const ZKBoxExtent& second, ZKBoxExtent& result) const;
    // Strict on every axis: boxes that only touch do not overlap.
    bool BoxesOverlap(const ZKBoxExtent& first, const ZKBoxExtent& second) const;
    // The segments' transformed bounding spheres (as their last Transform left them).
    bool SegmentCollideRadius(const ZKSegment& first, const ZKSegment& second) const;
    // The radii of the entities' objects' spheres and the entities' positions;
    // an entity without an object counts with radius 0.
    bool EntityCollideRadius(const ZKEntity& first, const ZKEntity& second) const;
    bool SphereInEntity(const ZKEntity& entity, const D3DXVECTOR3& location, float radius) const;

    ZKPlane Planes[NumPlanes];
    // Octree leaves near the last query box (ZKOctTree::GetNearNodes) and the
    // leaf limits of the last tree built.
    ZKOctTree* NearNodes[256] = {};
    int NearNodeCount = 0;
    int FacesPerLeaf = 0;
    float MinLeafDimension = 0;
};

} // namespace Zelkor
