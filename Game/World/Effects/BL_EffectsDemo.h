// A developer's round of every shot and impact: with VELTARA_DEMO=effects the
// loaded level plays, near the point the camera looks at, move markers,
// lightning, napalm, tracers, a rocket, a shell, each explosion class and a
// stop-time zone, on a fixed schedule of game time. The frame update steps it;
// the pixel tests drive the same schedule.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLEffectSpawner;

namespace BLEffectsDemo {

// Whether the environment asks for the round ("VELTARA_DEMO=effects").
bool IsRequested();
// Plays what falls due between the last call and the seconds since the round
// began, around the centre.
void Play(BLEffectSpawner& effects, const D3DXVECTOR3& centre, float from, float to);
// The frame update's hook: starts the round at the first frame of a level
// and plays it on; does nothing unless requested.
void Step(BLEffectSpawner& effects);
// How long the round runs.
constexpr float Length = 12.0f;

} // namespace BLEffectsDemo
