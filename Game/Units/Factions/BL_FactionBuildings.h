// What the faction buildings share: their identity, the five animation
// tables of the building models, and the looping effects the power stations
// and the Russian laboratory keep at frames of their models while they stand
// idle on screen.
#pragma once

#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Units/Factions/BL_FactionAnimation.h"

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

inline constexpr BLMotionEntry ProductionMotions[] = {{0, 11}, {1, 8},   {2, 5},  {14, 3},
                                                      {21, 0}, {23, 10}, {24, 7}, {25, 4},
                                                      {26, 1}, {27, 2},  {28, 9}, {29, 6}};
inline constexpr BLMotionEntry RussianCommandCentreMotions[] = {{0, 9},  {1, 7},  {2, 5},  {14, 4},
                                                                {21, 1}, {23, 0}, {24, 0}, {25, 0},
                                                                {26, 2}, {27, 3}, {28, 8}, {29, 6}};
inline constexpr BLMotionEntry ChineseCommandCentreMotions[] = {
    {0, 9}, {1, 7}, {2, 5}, {14, 4}, {20, 0}, {21, 1}, {26, 3}, {27, 2}, {28, 8}, {29, 6}};
inline constexpr BLMotionEntry HelipadMotions[] = {{0, 14}, {1, 10},  {2, 6},   {14, 3},
                                                   {21, 0}, {23, 13}, {24, 9},  {25, 5},
                                                   {26, 1}, {27, 2},  {28, 11}, {29, 7}};
inline constexpr BLMotionEntry PowerStationMotions[] = {{0, 8},  {1, 6},  {2, 4},  {14, 3}, {21, 0},
                                                        {26, 2}, {27, 1}, {28, 7}, {29, 5}};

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
