// The match events' list: one per program, filled by the logic step and the
// units' passes, emptied by presentation (BL_GameApplicationFrame.cpp).
#include "Logic/Core/BL_MatchEvents.h"

#include <utility>

namespace {

std::vector<BLSoundCue>& Cues() {
    static std::vector<BLSoundCue> cues;
    return cues;
}

} // namespace

namespace BLMatchEvents {

void Cue(const D3DXVECTOR3& at, int objectClass, int effectKind, int effect, int event, int variant,
         float factor) {
    BLSoundCue cue;
    cue.At = at;
    cue.ObjectClass = objectClass;
    cue.EffectKind = effectKind;
    cue.Effect = effect;
    cue.Event = event;
    cue.Variant = variant;
    cue.Factor = factor;
    Cues().push_back(cue);
}

void CueNamed(const D3DXVECTOR3& at, const std::string& name) {
    BLSoundCue cue;
    cue.At = at;
    cue.Name = name;
    Cues().push_back(cue);
}

void CueFlat(const std::string& name) {
    BLSoundCue cue;
    cue.Name = name;
    cue.Flat = true;
    Cues().push_back(cue);
}

std::vector<BLSoundCue> TakeCues() {
    return std::exchange(Cues(), {});
}

void Clear() {
    Cues().clear();
}

} // namespace BLMatchEvents
