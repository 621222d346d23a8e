// The match events' list: one per program, filled by the logic step and the
// units' passes, emptied by presentation (App/Shell/BL_MatchEventsShown.cpp).
#include "Simulation/Core/BL_MatchEvents.h"

#include <utility>

namespace {

// Never destroyed: a unit deleted as the program ends still leaves it.
std::vector<BLMatchEvent>& Events() {
    static auto* events = new std::vector<BLMatchEvent>;
    return *events;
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
    CueAs(cue);
}

void CueNamed(const D3DXVECTOR3& at, const std::string& name) {
    BLSoundCue cue;
    cue.At = at;
    cue.Name = name;
    CueAs(cue);
}

void CueFlat(const std::string& name) {
    BLSoundCue cue;
    cue.Name = name;
    cue.Flat = true;
    CueAs(cue);
}

void CueAs(const BLSoundCue& cue) {
    BLMatchEvent event;
    event.Cue = cue;
    Events().push_back(std::move(event));
}

void Shake(const D3DXVECTOR3& at, float strength, float seconds) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::CameraShake;
    event.At = at;
    event.Strength = strength;
    event.Seconds = seconds;
    Events().push_back(std::move(event));
}

void MapMarker(const D3DXVECTOR3& at, float size, float speed, int pulses, std::uint32_t colour) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::MapMarker;
    event.At = at;
    event.Size = size;
    event.Speed = speed;
    event.Pulses = pulses;
    event.Colour = colour;
    Events().push_back(std::move(event));
}

void Paused(bool paused, bool holdSounds) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::Paused;
    event.On = paused;
    event.HoldSounds = holdSounds;
    Events().push_back(std::move(event));
}

void Deselect(BLUnit* unit, bool forget) {
    if (!unit)
        return;
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::Deselect;
    event.Units.push_back(unit);
    event.Forget = forget;
    Events().push_back(std::move(event));
}

void Select(const std::vector<BLUnit*>& units) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::Select;
    event.Units = units;
    Events().push_back(std::move(event));
}

void CursorRing(const D3DXVECTOR3& colour) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::CursorRing;
    event.RingColour = colour;
    Events().push_back(std::move(event));
}

void ObjectiveAdded(int objective) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::ObjectiveAdded;
    event.Objective = objective;
    Events().push_back(std::move(event));
}

void ObjectiveDone(int objective, bool done) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::ObjectiveDone;
    event.Objective = objective;
    event.On = done;
    Events().push_back(std::move(event));
}

void ObjectiveMark(int objective, const D3DXVECTOR3& at) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::ObjectiveMark;
    event.Objective = objective;
    event.At = at;
    Events().push_back(std::move(event));
}

void ObjectiveUnmark(int objective, int slot) {
    BLMatchEvent event;
    event.What = BLMatchEvent::Kind::ObjectiveUnmark;
    event.Objective = objective;
    event.Slot = slot;
    Events().push_back(std::move(event));
}

void ForgetObjectiveMarks(int objective) {
    std::erase_if(Events(), [objective](const BLMatchEvent& event) {
        return (event.What == BLMatchEvent::Kind::ObjectiveMark ||
                event.What == BLMatchEvent::Kind::ObjectiveUnmark) &&
               event.Objective == objective;
    });
}

void ForgetUnit(const BLUnit* unit) {
    for (BLMatchEvent& event : Events())
        std::erase(event.Units, unit);
    std::erase_if(Events(), [](const BLMatchEvent& event) {
        return event.What == BLMatchEvent::Kind::Deselect && event.Units.empty();
    });
}

std::vector<BLMatchEvent> Take() {
    return std::exchange(Events(), {});
}

std::vector<BLSoundCue> TakeCues() {
    std::vector<BLSoundCue> cues;
    std::erase_if(Events(), [&cues](BLMatchEvent& event) {
        if (event.What != BLMatchEvent::Kind::Sound)
            return false;
        cues.push_back(std::move(event.Cue));
        return true;
    });
    return cues;
}

void Clear() {
    Events().clear();
}

} // namespace BLMatchEvents
