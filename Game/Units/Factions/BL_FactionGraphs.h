// The state-machine graphs the faction classes share, beside the two the unit
// model builds itself (the plain unit graph, BLUnit::CreateStateMachine, and
// the building graph, BLBuildingUnit::CreateStateMachine): the hero graph,
// which adds the time return to the unit graph, and the civilian graph, which
// has no attack and no cast. A class's CreateStateMachine calls one with its
// machine name and its source file; the new graph replaces the unit's old one.
#pragma once

class BLUnit;

namespace BLFactionGraphs {

void CreateHeroGraph(BLUnit& unit, const char* machineName, const char* file);
void CreateCivilianGraph(BLUnit& unit, const char* machineName, const char* file);
// The defence turrets: placed and raised like a building, attacking like a
// unit, never moving.
void CreateTurretGraph(BLUnit& unit, const char* machineName, const char* file);
// The medics and technicians: they deploy (Siege) instead of attacking.
void CreateMedicGraph(BLUnit& unit, const char* machineName, const char* file);
// The mines: they wait until they go off.
void CreateMineGraph(BLUnit& unit, const char* machineName, const char* file);

} // namespace BLFactionGraphs
