// The height of the ground under a point as the logic sees it: the logic
// core's height source when one is set (tests and built paths), else the
// level's terrain, else 0.
#pragma once

namespace BLGroundHeight {

// The ground itself.
float At(float x, float z);
// The higher of the ground and the water.
float SurfaceAt(float x, float z);

} // namespace BLGroundHeight
