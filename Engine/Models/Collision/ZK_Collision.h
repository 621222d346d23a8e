// The collision system (first form): a member of the engine object that owns
// its 128 planes.
#pragma once

#include "Models/Collision/ZK_Plane.h"

namespace Zelkor {

class ZKOctTree;

class ZKCollision {
public:
    static constexpr int NumPlanes = 128;
    ZKPlane Planes[NumPlanes];
    // Octree leaves near the last query box (ZKOctTree::GetNearNodes) and the
    // leaf limits of the last tree built.
    ZKOctTree* NearNodes[256] = {};
    int NearNodeCount = 0;
    int FacesPerLeaf = 0;
    float MinLeafDimension = 0;
};

} // namespace Zelkor
