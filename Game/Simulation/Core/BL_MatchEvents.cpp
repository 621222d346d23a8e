// The match events' list: one per program, filled by the logic step and the
// units' passes, emptied by presentation (App/Shell/BL_MatchEventsShown.cpp).
#include "Simulation/Core/BL_MatchEvents.h"

#include <utility>

namespace {

// Never destroyed: a unit deleted as the program ends still leaves it.
std::vector<BLMatchEvent>& Events() {
    // Made on first use, so a call during program start finds the list ready too.
    static auto* events = new std::vector<BLMatchEvent>;
    return *events;
}

// A new event of the kind at the list's end, for its caller to fill.
BLMatchEvent& Record(BLMatchEvent::Kind what) {
    // The reference holds only until the next event is recorded, as growth may move the list.
    // Callers must fill the event before anything else can record one.
    BLMatchEvent& event = Events().emplace_back();
    event.What = what;
    return event;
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
    // The sound calls all end in CueAs, so Sound events are recorded in one place.
    CueAs(cue);
}

void CueNamed(const D3DXVECTOR3& at, const std::string& name) {
    BLSoundCue cue;
    cue.At = at;
    // The cue is found by name here; the class, kind and effect numbers keep their defaults.
    cue.Name = name;
    CueAs(cue);
}

void CueFlat(const std::string& name) {
    BLSoundCue cue;
    cue.Name = name;
    // A flat cue has no place in the world, so At stays at its default.
    cue.Flat = true;
    CueAs(cue);
}

void CueAs(const BLSoundCue& cue) {
    Record(BLMatchEvent::Kind::Sound).Cue = cue;
}

void Shake(const D3DXVECTOR3& at, float strength, float seconds) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::CameraShake);
    event.At = at;
    event.Strength = strength;
    event.Seconds = seconds;
}

void CameraJump(const D3DXVECTOR3& at) {
    Record(BLMatchEvent::Kind::CameraJump).At = at;
}

void ClickSpent() {
    Record(BLMatchEvent::Kind::ClickSpent);
}

void MapMarker(const D3DXVECTOR3& at, float size, float speed, int pulses, std::uint32_t colour) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::MapMarker);
    event.At = at;
    event.Size = size;
    event.Speed = speed;
    event.Pulses = pulses;
    event.Colour = colour;
}

void Paused(bool paused, bool holdSounds) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::Paused);
    event.On = paused;
    event.HoldSounds = holdSounds;
}

void Deselect(BLUnit* unit, bool forget) {
    if (!unit)
        return;
    BLMatchEvent& event = Record(BLMatchEvent::Kind::Deselect);
    // One unit per event: ForgetUnit relies on it when it drops a Deselect whose list has become
    // empty.
    event.Units.push_back(unit);
    event.Forget = forget;
}

void Select(const std::vector<BLUnit*>& units) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::Select);
    // The list is copied, so the caller may change its own afterwards. An empty list is recorded
    // as well.
    event.Units = units;
}

void CursorRing(const D3DXVECTOR3& colour) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::CursorRing);
    event.RingColour = colour;
}

void ObjectiveAdded(int objective) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::ObjectiveAdded);
    event.Objective = objective;
}

void ObjectiveDone(int objective, bool done) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::ObjectiveDone);
    event.Objective = objective;
    event.On = done;
}

void ObjectiveMark(int objective, const D3DXVECTOR3& at) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::ObjectiveMark);
    event.Objective = objective;
    event.At = at;
}

void ObjectiveUnmark(int objective, int slot) {
    BLMatchEvent& event = Record(BLMatchEvent::Kind::ObjectiveUnmark);
    event.Objective = objective;
    event.Slot = slot;
}

void ForgetObjectiveMarks(int objective) {
    // Only pending marks and unmarks of this objective go; its ObjectiveAdded and ObjectiveDone
    // events stay in the list.
    std::erase_if(Events(), [objective](const BLMatchEvent& event) {
        return (event.What == BLMatchEvent::Kind::ObjectiveMark ||
                event.What == BLMatchEvent::Kind::ObjectiveUnmark) &&
               event.Objective == objective;
    });
}

void ForgetUnit(const BLUnit* unit) {
    // Events hold bare unit pointers, so a unit that goes away must be taken out of them before
    // they are read again.
    for (BLMatchEvent& event : Events())
        std::erase(event.Units, unit);
    // A Deselect without a unit has nothing left to say, while a Select stays even when emptied.
    // Forgetting A turns Deselect {A}, Select {A, B} into Select {B}.
    std::erase_if(Events(), [](const BLMatchEvent& event) {
        return event.What == BLMatchEvent::Kind::Deselect && event.Units.empty();
    });
}

std::vector<BLMatchEvent> Take() {
    // The caller gets the whole list and an empty one takes its place, so events recorded while
    // these are handled wait for the next call.
    return std::exchange(Events(), {});
}

std::vector<BLSoundCue> TakeCues() {
    std::vector<BLSoundCue> cues;
    std::erase_if(Events(), [&cues](BLMatchEvent& event) {
        if (event.What != BLMatchEvent::Kind::Sound)
            return false;
        // Moving out is fine because returning true removes the event. Cues keep their recorded
        // order, and events of other kinds stay for a later Take.
        cues.push_back(std::move(event.Cue));
        return true;
    });
    return cues;
}

std::vector<BLMatchEvent> TakeKind(BLMatchEvent::Kind what) {
    std::vector<BLMatchEvent> taken;
    // Works as TakeCues does but hands over whole events. The order between the taken kind and the
    // events left behind is lost.
    std::erase_if(Events(), [what, &taken](BLMatchEvent& event) {
        if (event.What != what)
            return false;
        taken.push_back(std::move(event));
        return true;
    });
    return taken;
}

void Clear() {
    // Drops pending events unseen, unlike the Take calls, which hand them over.
    Events().clear();
}

} // namespace BLMatchEvents
