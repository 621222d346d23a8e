// Random draws for what is only drawn (effect and shader parameters,
// particles): the math object's table read through an index of their own.
// How much a frame draws depends on the frame rate and on what the camera
// sees; the game's draws (ZKMath::GetRand) must not, or a match would play
// differently however often it is drawn.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKMath;

std::int32_t GetDrawingRand(const ZKMath& math);
float GetDrawingRandomMinMax(const ZKMath& math, float minimum, float maximum);
D3DXVECTOR3 GetDrawingRandomVector(const ZKMath& math);

} // namespace Zelkor
