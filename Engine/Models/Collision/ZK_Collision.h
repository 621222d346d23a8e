// The engine's collision object (the engine member `Collision`): its planes,
// the quick overlap tests, which read none of its members, and the ellipsoid
// collide-and-slide (ZK_Slide.cpp). The radius tests compare each axis on its
// own, so they test a cube of half size r.
#pragma once

#include <cstdint>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Plane.h"
#include "Models/Collision/ZK_Slide.h"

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

    // ---- Ellipsoid collide-and-slide (ZK_Slide.cpp); positions in world space ----
    // Radii at or below 0.001 become 1.
    void SetCollisionEllipse(const D3DXVECTOR3& radius);
    void ClearColliders();
    // Appends the entity's faces near the move, in ellipsoid space, once each;
    // nothing without collision data.
    void AddEntityToColliders(ZKEntity& entity, const D3DXVECTOR3& position,
                              const D3DXVECTOR3& velocity);
    // Moves position by velocity, sliding along what it meets (at most 8
    // passes); velocity gets the last sliding velocity. 1 when anything was met.
    std::int32_t SlidePosition(D3DXVECTOR3& position, D3DXVECTOR3& velocity);
    // The first contact of the straight move: position gets the contact point
    // and normal the unit sliding normal (ellipsoid space), 1; or position +
    // velocity and the velocity, 0.
    std::int32_t TraceCheck(D3DXVECTOR3& position, const D3DXVECTOR3& velocity,
                            D3DXVECTOR3& normal);
    // The nearest contacts of a unit sphere at centre moving by velocity
    // (ellipsoid space) against Colliders, skipping ExcludedPrimitives.
    static void FindContacts(const D3DXVECTOR3& centre, const D3DXVECTOR3& velocity,
                             std::vector<CollisionContact>& contacts);

    // Shared by the whole process: one slide or trace at a time.
    static std::vector<primitive<3, float>> Colliders;
    static std::vector<primitive<3, float>*> ExcludedPrimitives;

    // Starts as the unit sphere so that nothing divides by zero before the
    // first SetCollisionEllipse.
    D3DXVECTOR3 Radius{1, 1, 1};

    ZKPlane Planes[NumPlanes];
    // Octree leaves near the last query box (ZKOctTree::GetNearNodes) and the
    // leaf limits of the last tree built.
    ZKOctTree* NearNodes[256] = {};
    int NearNodeCount = 0;
    int FacesPerLeaf = 0;
    float MinLeafDimension = 0;
};

} // namespace Zelkor
