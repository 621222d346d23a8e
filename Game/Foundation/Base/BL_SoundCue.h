// What the match records for a sound and the sound manager plays: the
// simulation writes it (Simulation/Core/BL_MatchEvents.h), presentation reads it.
#pragma once

#include <string>

#include "D3DX/Math/D3DX9Math.h"

// A sound cue at a point: the sound group's key as the sound manager names
// it (object class, effect kind, effect flag, event, variant) and a volume
// factor; or a sound by its file's name, which the manager looks up when it
// plays the cue. Either is heard at the point, or flat: alike wherever the
// camera is.
struct BLSoundCue {
    // The effect kind of a unit's own sounds (the sound manager's "none").
    static constexpr int NoEffect = 17;

    D3DXVECTOR3 At{0.0f, 0.0f, 0.0f};
    int ObjectClass = 0, EffectKind = 0, Effect = 0, Event = 0, Variant = 0;
    float Factor = 1.0f;
    std::string Name; // empty: the key above names the sound
    bool Flat = false;
    // A keyed cue whose sound group is missing plays this event's group of
    // the same key instead; -1: none.
    int FallbackEvent = -1;
    // Not heard while a camera path plays (a warning to the player).
    bool QuietOnCameraPath = false;
};
