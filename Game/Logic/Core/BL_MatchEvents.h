// What the match decided that a player only hears or sees, in the order it
// happened: the simulation records it here and presentation takes it after
// the logic step. The simulation reads nothing back, so whether a program
// plays or shows it (sound off, no free channel, far from the camera) never
// changes the match. Sound cues are the first kind carried.
#pragma once

#include <vector>

#include "D3DX/Math/D3DX9Math.h"

// A sound cue at a point: the sound group's key as the sound manager names
// it (object class, effect kind, effect flag, event, variant) and a volume
// factor.
struct BLSoundCue {
    // The effect kind of a unit's own sounds (the sound manager's "none").
    static constexpr int NoEffect = 17;

    D3DXVECTOR3 At{0.0f, 0.0f, 0.0f};
    int ObjectClass = 0, EffectKind = 0, Effect = 0, Event = 0, Variant = 0;
    float Factor = 1.0f;
};

namespace BLMatchEvents {

void Cue(const D3DXVECTOR3& at, int objectClass, int effectKind, int effect, int event,
         int variant = 0, float factor = 1.0f);
// The cues recorded since the last take, oldest first; the list is left empty.
std::vector<BLSoundCue> TakeCues();
// Forgets what was recorded (a level ends, a test begins).
void Clear();

} // namespace BLMatchEvents
