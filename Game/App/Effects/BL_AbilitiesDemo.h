// A developer's round of the abilities: with VELTARA_DEMO=abilities the loaded
// level plays, near the point the camera looks at, each time-ghost kind, a
// time return, a protection shield, a space warp, an explosion wave, weapon
// flashes and a laser, on a fixed schedule of game time. The frame update
// steps it; tests drive the same schedule.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLGameApplication;

namespace BLAbilitiesDemo {

// Whether the environment asks for the round ("VELTARA_DEMO=abilities").
bool IsRequested();
// Plays what falls due after from and up to to (seconds since the round
// began), around the centre.
void Play(BLGameApplication& app, const D3DXVECTOR3& centre, float from, float to);
// The frame update's hook: starts at the first frame of a level and plays on.
void Step(BLGameApplication& app);
constexpr float Length = 14.0f;

} // namespace BLAbilitiesDemo
