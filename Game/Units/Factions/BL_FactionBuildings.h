// What the faction buildings share: their identity, the five animation
// tables of the building models, and the looping effects the power stations
// and the Russian laboratory keep at frames of their models while they stand
// idle on screen.
#pragma once

#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLBuildingUnit;
class BLUnit;
namespace Zelkor {
class ZKEmitter;
}

namespace BLFactionBuildings {

// The no-motion values (motion counts) of the tables.
constexpr int ProductionNoMotion = 12; // barracks, laboratories, factories
constexpr int CommandCentreNoMotion = 10;
constexpr int HelipadNoMotion = 15;
constexpr int PowerStationNoMotion = 9;

// Spread of produced units around their destination.
constexpr float InfantrySpread = 300.0f; // barracks, helipads
constexpr float VehicleSpread = 800.0f;  // factories

void FillProduction(std::vector<int>& table);
void FillRussianCommandCentre(std::vector<int>& table);
void FillChineseCommandCentre(std::vector<int>& table);
void FillHelipad(std::vector<int>& table);
void FillPowerStation(std::vector<int>& table);

// The identity every faction building writes after its name: the building
// graph, type, footprint, species state 5 and the spread radius (0: none).
void SetIdentity(BLBuildingUnit& building, const std::string& name, const char* className, int type,
                 int footprint, float spread);

// One effect kept at a model frame.
struct FrameEmitter {
    D3DXMATRIX* Frame = nullptr;
    Zelkor::ZKEmitter* Emitter = nullptr;
};

// Idle (state 1) and drawn this frame; with dropInThirdIdle also not while
// the third idle action ("A_Idle_3") plays.
bool WantsIdleEffects(const BLUnit& unit, bool dropInThirdIdle);
// An empty slot with a frame gets an emitter of the descriptor carrying the
// frame's whole matrix and standing at its position, not moving.
void ShowAtFrame(FrameEmitter& slot, int descriptor);
// An empty slot with a frame gets an emitter of the descriptor at the
// frame's position.
void ShowAtFramePosition(FrameEmitter& slot, int descriptor);
// Takes the slot's emitter out of the particle engine (never the particle
// manager's placeholder) and empties the slot.
void Remove(FrameEmitter& slot);

} // namespace BLFactionBuildings
