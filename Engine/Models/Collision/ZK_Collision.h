// The collision system (first form): a member of the engine object that owns
// its 128 planes.
#pragma once

#include "Models/Collision/ZK_Plane.h"

namespace Zelkor {

class ZKCollision {
public:
    static constexpr int NumPlanes = 128;
    ZKPlane Planes[NumPlanes];
};

} // namespace Zelkor
