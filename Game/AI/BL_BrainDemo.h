// A developer's skirmish of the computer players: with VELTARA_DEMO=brains
// every player of the loaded level gets a brain, switched on at the level's
// first frame, so the bases grow and fight each other. The frame update steps
// it.
#pragma once

class BLUnitRoster;

namespace BLBrainDemo {

// Whether the environment asks for it ("VELTARA_DEMO=brains").
bool IsRequested();
// Switches on every player's brain (making the missing ones, with the
// player's standing buildings) once per level; answers how many are on.
int SwitchOnAll(BLUnitRoster& units);
// The frame update's hook: the first frame of each level, when requested.
void Step(BLUnitRoster& units);

} // namespace BLBrainDemo
