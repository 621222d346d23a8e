// Stand-in: a build place, a spawn point where buildings may go; keeps the
// element it loaded and writes it back unchanged.
#pragma once

#include "Logic/Core/BL_SpawnPoint.h"

class BLBuildPlacePoint : public BLSpawnPoint {
public:
    bool IsBuildPlace() const override { return true; }
};
