// How far a unit's sight reaches a target. A unit wide on the walkable map
// (a vehicle, a building) is seen from the nearest edge of its footprint, as
// the footprints keep others off it there; a small one from its centre.
// Shared by spotting and the target searches, and by their bounds on which
// units to ask.
#pragma once

#include "Units/Model/BL_Unit.h"

namespace BLUnitSight {

// Whether the point lies within radius (x, z) of the target's centre, or of
// the cells its footprint covers when its footprint radius is 1 or more.
bool Reaches(const D3DXVECTOR3& from, const BLUnit& target, float radius);

// How much farther from the target's centre than radius a point may lie and
// still be within it by Reaches: 0 for a small unit.
float Extent(const BLUnit& target);

// The same for any unit whose footprint radius is at most widest (cells).
float ExtentBound(int widest);

} // namespace BLUnitSight
