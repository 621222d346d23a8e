// What the match decided that a player only hears or sees, in the order it
// happened: the simulation records it here and presentation takes it after
// the logic step. The simulation reads nothing back, so whether a program
// plays or shows it (sound off, no free channel, far from the camera) never
// changes the match. Sound cues are the first kind carried.
#pragma once

#include <string>
#include <vector>

#include "App/Base/BL_SoundCue.h"
#include "D3DX/Math/D3DX9Math.h"

namespace BLMatchEvents {

void Cue(const D3DXVECTOR3& at, int objectClass, int effectKind, int effect, int event,
         int variant = 0, float factor = 1.0f);
// A sound named by its file ("con_set_mine.wav") at the point.
void CueNamed(const D3DXVECTOR3& at, const std::string& name);
// A sound named by its file, not placed (a report to the player).
void CueFlat(const std::string& name);
// The cues recorded since the last take, oldest first; the list is left empty.
std::vector<BLSoundCue> TakeCues();
// Forgets what was recorded (a level ends, a test begins).
void Clear();

} // namespace BLMatchEvents
