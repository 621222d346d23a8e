// What the match decided that a player only hears, sees or feels, in the
// order it happened: the simulation records it here and presentation takes it
// after the logic step (App/Shell/BL_MatchEventsShown.h). The simulation reads
// nothing back, so whether a program plays or shows it (sound off, no free
// channel, far from the camera, no minimap) never changes the match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_SoundCue.h"
#include "D3DX/Math/D3DX9Math.h"

class BLUnit;

// One recorded event: a sound cue, a shake of the view near a blast, a
// pulsing marker on the minimap, the match pausing or resuming, units the
// local player's selection drops or takes, a ring where the cursor points, a
// mission objective given or marked done (or open again), its minimap mark
// set or taken off, the view sent to a point, or the click that aimed an
// order spent (its frame selects nothing).
struct BLMatchEvent {
    enum class Kind {
        Sound,
        CameraShake,
        MapMarker,
        Paused,
        Deselect,
        Select,
        CursorRing,
        ObjectiveAdded,
        ObjectiveDone,
        ObjectiveMark,
        ObjectiveUnmark,
        CameraJump,
        ClickSpent
    };

    Kind What = Kind::Sound;
    BLSoundCue Cue;                   // Sound
    D3DXVECTOR3 At{0.0f, 0.0f, 0.0f}; // CameraShake, MapMarker, ObjectiveMark, CameraJump
    float Strength = 0.0f;            // CameraShake
    float Seconds = 0.0f;             // CameraShake
    // MapMarker: the marker's largest size, its pulse speed, how many
    // pulses and its colour, as the minimap takes them.
    float Size = 0.0f, Speed = 0.0f;
    int Pulses = 0;
    std::uint32_t Colour = 0;
    // Paused: paused (true) or resumed, and whether the world's sounds hold
    // still with it (a game of one machine). ObjectiveDone: done (true) or
    // open again.
    bool On = false;
    bool HoldSounds = false;
    // Deselect: the unit (its squad with it) and whether the selection also
    // forgets it as one to give back; Select: the units, in order. A unit
    // deleted before presentation's turn leaves the event (ForgetUnit).
    std::vector<BLUnit*> Units;
    bool Forget = false;
    // CursorRing: the ring's colour (0 to 255 a channel).
    D3DXVECTOR3 RingColour{0.0f, 0.0f, 0.0f};
    // ObjectiveAdded, ObjectiveDone, ObjectiveMark, ObjectiveUnmark: the
    // objective's index (Simulation/Match/BL_Objectives.h), and the slot of
    // the mark taken off.
    int Objective = -1;
    int Slot = -1;
};

namespace BLMatchEvents {

void Cue(const D3DXVECTOR3& at, int objectClass, int effectKind, int effect, int event,
         int variant = 0, float factor = 1.0f);
// A sound named by its file ("con_set_mine.wav") at the point.
void CueNamed(const D3DXVECTOR3& at, const std::string& name);
// A sound named by its file, not placed (a report to the player).
void CueFlat(const std::string& name);
// Any cue made whole by the caller.
void CueAs(const BLSoundCue& cue);
// A blast that shakes the view when the point is in sight.
void Shake(const D3DXVECTOR3& at, float strength, float seconds);
// The view sent to look at the point at once (a mission's command).
void CameraJump(const D3DXVECTOR3& at);
// The click that aimed an order (stopping time) is spent: the selection's
// finished frame selects nothing with it.
void ClickSpent();
// A marker pulsing on the minimap at the ground point.
void MapMarker(const D3DXVECTOR3& at, float size, float speed, int pulses, std::uint32_t colour);

// The match paused (the selection goes off and is remembered) or resumed
// (it is given back); the sounds hold still with it when asked.
void Paused(bool paused, bool holdSounds);

// A unit that is hidden, frozen, boarded or lost in the fog is no longer
// selected; units that left a carrier on the player's order are.
void Deselect(BLUnit* unit, bool forget = false);
void Select(const std::vector<BLUnit*>& units);
// The ring that shows where an order goes, at the ground point under the
// cursor as the player gave it (when the cursor is over the ground).
void CursorRing(const D3DXVECTOR3& colour);
// A mission objective given, and marked done or open again: the game
// interface lists and announces it.
void ObjectiveAdded(int objective);
void ObjectiveDone(int objective, bool done);
// A mission objective's mark on the minimap, in the objective's first free
// slot; its mark in the slot taken off (the slot stays, so later slots keep
// their numbers). Recorded in order, the slots come out as the calls made them.
void ObjectiveMark(int objective, const D3DXVECTOR3& at);
void ObjectiveUnmark(int objective, int slot);
// A done objective loses its marks at once, the ones still to be set or taken
// off with them: they leave the recorded events.
void ForgetObjectiveMarks(int objective);
// A unit about to be deleted leaves every recorded event.
void ForgetUnit(const BLUnit* unit);

// Everything recorded since the last take, oldest first; the list is left empty.
std::vector<BLMatchEvent> Take();
// Only the cues, oldest first; the other events stay recorded.
std::vector<BLSoundCue> TakeCues();
// Only the events of the kind, oldest first; the others stay recorded.
std::vector<BLMatchEvent> TakeKind(BLMatchEvent::Kind what);
// Forgets what was recorded (a level ends, a test begins).
void Clear();

} // namespace BLMatchEvents
