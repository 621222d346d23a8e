// The height of the ground under a point as the logic sees it: the logic
// core's height source when a test sets one, else the level's terrain, else 0.
// Every logic point put on the ground takes its height from here.
#pragma once

namespace BLGroundHeight {

// The ground itself.
float At(float x, float z);
// The higher of the ground and the water.
float SurfaceAt(float x, float z);

} // namespace BLGroundHeight
